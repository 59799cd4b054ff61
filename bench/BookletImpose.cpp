// The booklet imposition engine against psbook on the same spool files of 1000 and 4000 pages, each
// page shaped as the core driver writes one (page setup, a label, a hex image of 7.8 KB).
//   BM_ImposeBooklet: the engine in this process (ImposeBooklet from the spool file to a new file).
//   BM_AgainstPsbook: `renps-print --impose-booklet IN -o OUT` and `psbook IN OUT` each as a program
//     of its own, run in turn: the wall time of each and their ratio, and the peak resident memory of
//     each (ru_maxrss), which must not grow with the file.
// The files are made in $TMPDIR before the first run and removed at the end.
#include "DscSample.h"

#include "booklet/BookletImposer.h"

#include "platform/Kernel.h"
#include "platform/Utf16.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

class Files {
public:
    Files()
    {
        std::string pattern = (fs::temp_directory_path() / "renps-booklet-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            folder_ = pattern;
    }
    ~Files()
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // The spool file of that many pages, made once.
    const fs::path& Input(int pages)
    {
        auto found = inputs_.find(pages);
        if (found != inputs_.end())
            return found->second;
        const fs::path path = folder_ / ("spool-" + std::to_string(pages) + ".ps");
        dscsample::Shape shape;
        shape.pages = pages;
        shape.pageBody = [&shape](int page) {
            std::string body = dscsample::PageBody(shape, page);
            // A 39 x 100 grey image as hex, 78 digits a row: 7.8 KB a page.
            std::string image =
                "gsave 100 100 translate 39 100 scale 39 100 8 [39 0 0 100 0 0] "
                "{currentfile 39 string readhexstring pop} bind image\r\n";
            for (int row = 0; row < 100; ++row)
                image += std::string(78, "0123456789ABCDEF"[(page + row) % 16]) + "\r\n";
            image += "grestore\r\n";
            return image + body;
        };
        std::ofstream out(path, std::ios::binary);
        dscsample::WriteJob(shape, out);
        return inputs_.emplace(pages, path).first->second;
    }
    fs::path Output() const { return folder_ / "booklet.ps"; }

private:
    fs::path folder_;
    std::map<int, fs::path> inputs_;
};

Files& TheFiles()
{
    static Files files;
    return files;
}

std::u16string WindowsPath(const fs::path& path)
{
    return platform::ToUtf16(platform::WindowsPath(path.string()));
}

struct Run {
    double seconds = 0;
    long peakKib = 0;
    bool ok = false;
};

// Runs a program to its end with its output streams closed: wall time and peak resident memory.
Run RunProgram(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(child, &status, 0, &usage) == child) {
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            run.peakKib = usage.ru_maxrss;
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

void BM_ImposeBooklet(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    const fs::path& input = TheFiles().Input(pages);
    for (auto _ : state) {
        BookletJobParameters job;
        job.moduleHandle = GetModuleHandleW(nullptr);
        job.procSetResourceId = BookletJobParameters::kBookletProcSetResourceId;
        job.inputPath = WindowsPath(input);
        job.outputPath = WindowsPath(TheFiles().Output());
        job.booklet = 1;
        job.copies = 1;
        job.paperFromDevmode = 1;
        job.pageletsPerPage = 2;
        job.pageOrder = 1;
        job.followNestedJob = 1;
        if (ImposeBooklet(job) != pages) {
            state.SkipWithError("the engine did not impose the file");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(input)));
    state.counters["file_MiB"] = static_cast<double>(fs::file_size(input)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ImposeBooklet)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_AgainstPsbook(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    const std::string input = TheFiles().Input(pages).string();
    const std::string output = TheFiles().Output().string();
    double engineSeconds = 0;
    double psbookSeconds = 0;
    long enginePeak = 0;
    long psbookPeak = 0;
    for (auto _ : state) {
        const Run engine = RunProgram({RENPS_PRINT_PATH, "--quiet", "--impose-booklet", input, "-o", output});
        const Run psbook = RunProgram({"psbook", "-q", input, output});
        if (!engine.ok || !psbook.ok) {
            state.SkipWithError(engine.ok ? "psbook failed (is psutils installed?)" : "renps-print failed");
            break;
        }
        engineSeconds += engine.seconds;
        psbookSeconds += psbook.seconds;
        enginePeak = std::max(enginePeak, engine.peakKib);
        psbookPeak = std::max(psbookPeak, psbook.peakKib);
    }
    const double runs = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["engine_ms"] = 1000.0 * engineSeconds / runs;
    state.counters["psbook_ms"] = 1000.0 * psbookSeconds / runs;
    state.counters["engine_to_psbook"] = psbookSeconds > 0 ? engineSeconds / psbookSeconds : 0;
    state.counters["engine_peak_KiB"] = static_cast<double>(enginePeak);
    state.counters["psbook_peak_KiB"] = static_cast<double>(psbookPeak);
}
BENCHMARK(BM_AgainstPsbook)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
