// The JPEG re-encoding of page images: a 2480 x 3508 RGB page image (A4 at 300 dpi) re-encoded
// through the capture (its binary raw image call decoded, encoded at the high-quality setting and
// rewritten), the encoder alone on the same pixels, and cjpeg on the same pixels at the same
// quality and DCT method, in one run; then a whole job with the feature on and off.
#include "JpegCaptureBed.h"
#include "TestFiles.h"

#include "platform/State.h"
#include "t2rnut/CWmUtil.h"
#include "t2rnut/RenderingUtilitiesLibraryImport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

testfiles::TempFolder& State()
{
    static testfiles::TempFolder state("renps-bench-jpeg");
    static const bool set = (platform::SetStateDirectory(state.String()), true);
    (void)set;
    return state;
}

const jpegbed::Pixels& PageImage()
{
    static const jpegbed::Pixels pixels = jpegbed::Picture(kWidth, kHeight, 3);
    return pixels;
}

void BM_ReencodePageImageThroughTheCapture(benchmark::State& state)
{
    State();
    const std::string call = jpegbed::ImageCall(PageImage(), jpegbed::Source::Raw, true);
    std::size_t out = 0;
    for (auto _ : state) {
        jpegbed::Bed bed;
        bed.Enable(DataModelIds::VAL_JPEG_COMPRESSION_HIGH_QUALITY, true);
        bed.StartDoc();
        bed.StartPage(1);
        bed.Image(call, BMF_24BPP, 65536);
        bed.SendPage();
        bed.EndDoc();
        out = bed.plugin.output.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["image_bytes"] = static_cast<double>(PageImage().bytes.size());
    state.counters["output_bytes"] = static_cast<double>(out);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PageImage().bytes.size()));
}
BENCHMARK(BM_ReencodePageImageThroughTheCapture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncoderAlone(benchmark::State& state)
{
    State();
    const auto codecs = DelayImports::RenderingUtilitiesLibrary().CreateWmUtil(1);
    codecs->SetJpegQuality(95);
    codecs->SetJpegDCTMethod(2);
    codecs->m_nColorSpace = 1;
    const auto* pixels = reinterpret_cast<const unsigned char*>(PageImage().bytes.data());
    std::size_t size = 0;
    for (auto _ : state) {
        unsigned char* jpeg = nullptr;
        for (int row = 1; row <= kHeight; ++row)
            codecs->JPEGEncoder(jpeg, pixels + static_cast<std::size_t>(row - 1) * kWidth * 3, size, kWidth, kHeight,
                                row);
        std::free(jpeg);
    }
    state.counters["jpeg_bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PageImage().bytes.size()));
}
BENCHMARK(BM_EncoderAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// cjpeg of the same pixels (as a PPM, rows top first: the same rows), quality 95, floating-point DCT.
void BM_Cjpeg(benchmark::State& state)
{
    const std::filesystem::path folder = State().Path();
    const std::filesystem::path ppm = folder / "page.ppm";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << kWidth << " " << kHeight << "\n255\n" << PageImage().bytes;
    }
    if (std::system("cjpeg -version > /dev/null 2>&1") != 0) {
        state.SkipWithError("cjpeg is not installed (libjpeg-turbo-progs)");
        return;
    }
    const std::string command =
        "cjpeg -quality 95 -dct float -outfile " + (folder / "page.jpg").string() + " " + ppm.string();
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cjpeg failed");
            return;
        }
    }
    state.counters["jpeg_bytes"] = static_cast<double>(std::filesystem::file_size(folder / "page.jpg"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PageImage().bytes.size()));
}
BENCHMARK(BM_Cjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// A ten-page job, each page with text and a 1240 x 1754 RGB image in hexadecimal (the text
// protocol), with the feature on (argument 1) and off (0).
void BM_WholeJob(benchmark::State& state)
{
    State();
    const bool on = state.range(0) != 0;
    static const std::string call = jpegbed::ImageCall(jpegbed::Picture(1240, 1754, 3), jpegbed::Source::Hex, false);
    std::size_t out = 0;
    for (auto _ : state) {
        jpegbed::Bed bed;
        bed.Enable(on ? DataModelIds::VAL_JPEG_COMPRESSION_HIGH_QUALITY : DataModelIds::VAL_JPEG_COMPRESSION_OFF);
        bed.StartDoc();
        bed.Core(jpegbed::CoreProlog());
        for (int page = 1; page <= 10; ++page) {
            bed.StartPage(page);
            bed.Core("/Helvetica findfont 12 scalefont setfont 72 720 moveto (A page of the job) show\r\n");
            bed.Image(call, BMF_24BPP, 4096);
            bed.SendPage();
        }
        bed.EndDoc();
        out = bed.plugin.output.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["output_bytes"] = static_cast<double>(out);
}
BENCHMARK(BM_WholeJob)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
