// Eight jobs on eight threads, each with its own device context and PDEV: every stream is its own
// job's, whole, with no byte of another. These tests carry the ctest label "threads" and run under
// ThreadSanitizer in the tsan preset.

#include "FakePlugin.h"
#include "JobSupport.h"

#include "host/CoreFeatures.h"
#include "host/DriverSession.h"
#include "host/JobSettings.h"
#include "host/PrinterInstaller.h"
#include "host/Spooler.h"

#include "printer/Expect.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr int kThreads = 8;

std::u16string NameOf(int thread)
{
    return u"Job of thread " + std::u16string(1, static_cast<char16_t>(u'A' + thread));
}

struct Outcome {
    DWORD jobId = 0;
    std::string failure;
};

// Runs job(thread, outcome) on kThreads threads at once; what a thread throws is its failure.
std::vector<Outcome> OnThreads(const std::function<void(int thread, Outcome& outcome)>& job)
{
    std::vector<Outcome> outcomes(kThreads);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            try {
                job(thread, outcomes[thread]);
            } catch (const std::exception& e) {
                outcomes[thread].failure = e.what();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return outcomes;
}

// The thread's job: its sample document of thread + 1 pages, in a device context of its own.
void PlaySample(host::DriverSession& session, const std::u16string& printerName,
                const std::vector<std::uint8_t>& devmode, int thread, Outcome& outcome)
{
    host::DeviceContext dc(session, printerName, devmode);
    const host::JobResult job = host::PlayDocument(dc, host::SampleDocument(thread + 1, NameOf(thread)));
    outcome.jobId = job.jobId;
    if (job.aborted)
        outcome.failure = job.abortReason;
    dc.Close();
}

// Each stream names its own job only, and prints its own pages.
void CheckStreams(const std::vector<Outcome>& outcomes)
{
    for (int thread = 0; thread < kThreads; ++thread) {
        SCOPED_TRACE("thread " + std::to_string(thread));
        ASSERT_TRUE(outcomes[thread].failure.empty()) << outcomes[thread].failure;
        const std::string stream = host::spooler::ReadData(outcomes[thread].jobId);
        for (int other = 0; other < kThreads; ++other) {
            const std::string title = "%%Title: Job of thread " + std::string(1, static_cast<char>('A' + other)) + "\r\n";
            EXPECT_EQ(stream.find(title) != std::string::npos, other == thread) << "title of thread " << other;
        }
        EXPECT_PRINTS(stream, thread + 1);
    }
}

TEST(Threads, EightJobsOnEightThreadsWithTheCoreAlone)
{
    job::StateFolder state;
    const std::string definition = job::ExampleFolder("family-8430-page-device").string();
    const host::BareJob bare = host::PrepareBareJob(definition);
    const host::CoreFeatureTable features = host::CoreFeaturesOfDefinition(definition);
    const std::vector<Outcome> outcomes = OnThreads([&](int thread, Outcome& outcome) {
        host::Trace trace;
        host::DriverSession session(host::DriverSession::NoPlugin{}, trace, features);
        PlaySample(session, bare.printerName, bare.devmode, thread, outcome);
    });
    CheckStreams(outcomes);
}

// The core's plug-in path on threads (hooks, Command writing from inside the core's calls, the
// plug-in's WritePrinter), with a plug-in object per thread that answers as the platform documents.
TEST(Threads, EightJobsOnEightThreadsThroughAPluginObjectEach)
{
    job::StateFolder state;
    const std::string definition = job::ExampleFolder("family-8432-basic").string();
    const host::BareJob bare = host::PrepareBareJob(definition);
    const host::CoreFeatureTable features = host::CoreFeaturesOfDefinition(definition);
    const std::vector<Outcome> outcomes = OnThreads([&](int thread, Outcome& outcome) {
        fake::Behaviour behaviour;
        behaviour.inject[PSINJECT_BEGINSETUP] = "% the set-up of thread " + std::to_string(thread) + "\r\n";
        behaviour.divert = thread % 2 == 1;
        host::Trace trace;
        host::DriverSession session(new fake::FakePlugin(behaviour), trace, features);
        session.SetUp();
        PlaySample(session, bare.printerName, bare.devmode, thread, outcome);
        session.TearDown();
    });
    CheckStreams(outcomes);
    for (int thread = 0; thread < kThreads; ++thread) {
        const std::string stream = host::spooler::ReadData(outcomes[thread].jobId);
        EXPECT_NE(stream.find("%%BeginSetup\r\n% the set-up of thread " + std::to_string(thread) + "\r\n"),
                  std::string::npos)
            << "thread " << thread;
    }
}

TEST(Threads, EightJobsOnEightThreadsThroughThePlugin)
{
    job::StateFolder state;
    const std::string definition = job::ExampleFolder("family-8430-page-device").string();
    const host::CoreFeatureTable features = host::CoreFeaturesOfDefinition(definition);
    auto module = std::make_shared<host::PluginModule>(job::PluginPath());
    host::JobSettings::PreparedJob prepared;
    std::vector<std::uint8_t> devmode;
    {
        host::Trace trace;
        host::DriverSession session(module, trace, features);
        session.SetUp();
        prepared = host::JobSettings::PrepareJob(*session.Plugin(), definition, "");
        devmode = host::JobSettings::MergeJobDevmode(*session.Plugin(), host::CoreDevmode(features), prepared);
        session.TearDown();
    }
    const std::vector<Outcome> outcomes = OnThreads([&](int thread, Outcome& outcome) {
        host::Trace trace;
        host::DriverSession session(module, trace, features);
        session.SetUp();
        PlaySample(session, prepared.printerName, devmode, thread, outcome);
        session.TearDown();
    });
    CheckStreams(outcomes);
    // Every plug-in object is gone: the module may go.
    EXPECT_EQ(module->CanUnloadNow(), S_OK);
    EXPECT_TRUE(module->Unload());
}

}  // namespace
