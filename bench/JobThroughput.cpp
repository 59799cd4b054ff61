// A sample job of 50 and 200 pages (text, shapes and an image on each) through the simulated core
// driver, with the plug-in and with the core alone (the same core, no plug-in loaded), each size in
// a child process of its own: the job's time, its peak resident memory (which must not grow with the
// pages) and, for 200 pages, the ratio of the two.
#include "JobBench.h"

#include <benchmark/benchmark.h>

namespace {

const std::string kDefinition = std::string(RENPS_SOURCE_DIR) + "/examples/printers/family-8430-page-device";

bench::Measured Sample(bool withPlugin, int pages)
{
    return bench::InChild([&] {
        return bench::RunJob(kDefinition, withPlugin, [&](host::DeviceContext& dc) {
            return host::PlayDocument(dc, host::SampleDocument(pages));
        });
    });
}

void SampleJob(benchmark::State& state, bool withPlugin)
{
    const int pages = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const bench::Measured measured = Sample(withPlugin, pages);
        if (!bench::Record(state, measured))
            break;
        state.counters["pages_per_s"] = pages / measured.seconds;
    }
}
BENCHMARK_CAPTURE(SampleJob, core_alone, false)->Arg(50)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(SampleJob, with_plugin, true)->Arg(50)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The plug-in's cost as a factor on the core's own.
void PluginToCoreAlone(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const bench::Measured alone = Sample(false, pages);
        const bench::Measured with = Sample(true, pages);
        if (!bench::RecordRatio(state, alone, "core_alone_s", with, "with_plugin_s"))
            break;
    }
}
BENCHMARK(PluginToCoreAlone)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
