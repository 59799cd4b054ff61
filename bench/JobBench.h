// What the job benchmarks share: a job run in a child process of its own (a fresh state folder, the
// printer installed, the job printed through the simulated core with or without the plug-in), which
// reports its time and its peak resident memory, so that one size's memory never counts in another;
// and how a benchmark reports what it measured.
#pragma once

#include "host/CoreFeatures.h"
#include "host/DeviceContext.h"
#include "host/Document.h"
#include "host/DriverSession.h"
#include "host/JobSettings.h"
#include "host/PrintJob.h"
#include "host/Spooler.h"

#include "platform/State.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace bench {

struct Measured {
    bool ok = false;
    double seconds = 0;     // the job, from StartDoc to its end
    long peakKiB = 0;       // the child's VmHWM at the job's end
    long long bytes = 0;    // the printer stream
    char failure[512] = {};
};

inline long PeakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

inline std::string PluginPath()
{
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder(self, length > 0 ? static_cast<std::size_t>(length) : 0);
    return folder.substr(0, folder.rfind('/')) + "/renps.dll";
}

// The job: given the device context, prints and answers the result.
using Play = std::function<host::JobResult(host::DeviceContext& dc)>;

// In the child: installs the definition in a fresh state folder, sets up the plug-in (or none), and
// plays the job; with the plug-in, the job's settings are the settings file's text (none: the
// plug-in's defaults).
inline Measured RunJob(const std::string& definition, bool withPlugin, const Play& play,
                       const host::DeviceOptions& options = {}, const std::string& settings = {})
{
    Measured measured;
    std::string folder = (std::filesystem::temp_directory_path() / "renps-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::snprintf(measured.failure, sizeof measured.failure, "no temporary folder");
        return measured;
    }
    platform::SetStateDirectory(folder);
    try {
        host::Trace trace;
        trace.SetRecording(false);
        const host::CoreFeatureTable features = host::CoreFeaturesOfDefinition(definition);
        if (withPlugin) {
            host::DriverSession session(PluginPath(), trace, features);
            session.SetUp();
            std::string settingsFile;
            if (!settings.empty()) {
                settingsFile = folder + "/settings.txt";
                std::ofstream(settingsFile, std::ios::binary | std::ios::trunc) << settings;
            }
            const host::JobSettings::PreparedJob prepared =
                host::JobSettings::PrepareJob(*session.Plugin(), definition, settingsFile);
            std::vector<std::uint8_t> devmode =
                host::JobSettings::MergeJobDevmode(*session.Plugin(), host::CoreDevmode(features), prepared);
            host::DeviceContext dc(session, prepared.printerName, std::move(devmode), options);
            const auto began = std::chrono::steady_clock::now();
            const host::JobResult job = play(dc);
            measured.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            measured.bytes = static_cast<long long>(job.bytes);
            measured.ok = !job.aborted;
            if (job.aborted)
                std::snprintf(measured.failure, sizeof measured.failure, "aborted: %s", job.abortReason.c_str());
            dc.Close();
            session.TearDown();
        } else {
            host::DriverSession session(host::DriverSession::NoPlugin{}, trace, features);
            const host::BareJob bare = host::PrepareBareJob(definition);
            host::DeviceContext dc(session, bare.printerName, bare.devmode, options);
            const auto began = std::chrono::steady_clock::now();
            const host::JobResult job = play(dc);
            measured.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            measured.bytes = static_cast<long long>(job.bytes);
            measured.ok = !job.aborted;
            dc.Close();
        }
    } catch (const std::exception& e) {
        std::snprintf(measured.failure, sizeof measured.failure, "%s", e.what());
        measured.ok = false;
    }
    measured.peakKiB = PeakResidentKiB();
    platform::SetStateDirectory("");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return measured;
}

// RunJob in a child process.
inline Measured InChild(const std::function<Measured()>& run)
{
    int ends[2];
    Measured measured;
    if (pipe(ends) != 0)
        return measured;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const Measured result = run();
        const ssize_t written = write(ends[1], &result, sizeof result);
        _exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
    }
    close(ends[1]);
    const ssize_t got = read(ends[0], &measured, sizeof measured);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof measured)) {
        measured = Measured{};
        std::snprintf(measured.failure, sizeof measured.failure, "the job's process ended without a report");
    }
    return measured;
}

// One job's iteration: its time, its peak resident memory and its stream. False, with the benchmark
// skipped, where the job failed.
inline bool Record(benchmark::State& state, const Measured& measured)
{
    if (!measured.ok) {
        state.SkipWithError(measured.failure);
        return false;
    }
    state.SetIterationTime(measured.seconds);
    state.counters["peak_rss_MiB"] = static_cast<double>(measured.peakKiB) / 1024.0;
    state.counters["stream_MiB"] = static_cast<double>(measured.bytes) / (1024.0 * 1024.0);
    return true;
}

// An iteration of two jobs, the second's time as a factor on the first's: the iteration's time is
// the second's, and each one's seconds are a counter of the name given. False, with the benchmark
// skipped, where either job failed.
inline bool RecordRatio(benchmark::State& state, const Measured& first, const char* firstName, const Measured& second,
                        const char* secondName)
{
    if (!first.ok || !second.ok) {
        state.SkipWithError(!first.ok ? first.failure : second.failure);
        return false;
    }
    state.SetIterationTime(second.seconds);
    state.counters[firstName] = first.seconds;
    state.counters[secondName] = second.seconds;
    state.counters["ratio"] = second.seconds / first.seconds;
    return true;
}

}  // namespace bench
