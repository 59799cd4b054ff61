// Whole jobs with the JPEG feature on and off: N pages with one page-size RGB image each (2480 x
// 3508 pixels, A4 at 300 dpi, stretched over the page) through the simulated core driver and the
// plug-in, each job in a child process of its own; the job's time, its stream and its peak
// resident memory, and the time of the job with the feature on as a factor on the one without.
#include "JobBench.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const std::string kDefinition = std::string(RENPS_SOURCE_DIR) + "/examples/printers/family-8432-basic";
constexpr const char* kJpegOn = "FEAT_JPEG_COMPRESSION = VAL_JPEG_COMPRESSION_HIGH_QUALITY\n";
constexpr const char* kJpegOff = "FEAT_JPEG_COMPRESSION = VAL_JPEG_COMPRESSION_OFF\n";

bench::Measured PageImages(bool jpeg, int pages)
{
    return bench::InChild([&] {
        host::ImageDocument::Layout layout;
        layout.width = 2480;
        layout.height = 3508;
        layout.wholePage = true;
        // Made before the job's clock starts: the application's drawing is not the job's.
        const host::ImageDocument document(
            u"Page images", std::vector<host::Picture>(static_cast<std::size_t>(pages), host::Picture::SmoothColour),
            layout);
        return bench::RunJob(
            kDefinition, true, [&](host::DeviceContext& dc) { return host::PlayDocument(dc, document); }, {},
            jpeg ? kJpegOn : kJpegOff);
    });
}

void PageImageJob(benchmark::State& state, bool jpeg)
{
    const int pages = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const bench::Measured measured = PageImages(jpeg, pages);
        if (!bench::Record(state, measured))
            break;
        state.counters["s_per_page"] = measured.seconds / pages;
    }
}
BENCHMARK_CAPTURE(PageImageJob, jpeg_off, false)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(PageImageJob, jpeg_on, true)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The feature's cost as a factor on the job without it, both measured in the same iteration.
void JpegOnToOff(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const bench::Measured off = PageImages(false, pages);
        const bench::Measured on = PageImages(true, pages);
        if (!bench::RecordRatio(state, off, "off_s", on, "on_s"))
            break;
        state.counters["stream_ratio"] = static_cast<double>(on.bytes) / static_cast<double>(off.bytes);
    }
}
BENCHMARK(JpegOnToOff)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
