// The page image capture and the re-encoding of the core's image calls: whole one-page and
// two-page jobs through the capture, rendered by Ghostscript and compared with the same job
// captured with the feature off; the stretches that must go out unchanged; the capture's life
// over pages, documents and a ResetPDEV; the settings from the registry.
#include "JpegCaptureBed.h"
#include "JpegDecode.h"
#include "ReportCollector.h"
#include "TestFiles.h"
#include "TestPrinter.h"

#include "platform/Registry.h"
#include "platform/State.h"
#include "t2rnut/CWmUtil.h"
#include "t2rnut/RenderingUtilitiesLibraryImport.h"
#include "t2util/CXString.h"

#include "printer/Raster.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace DataModelIds;
using jpegbed::Bed;
using printer::Compare;
using printer::Difference;
using printer::Raster;
using jpegbed::ImageCall;
using jpegbed::Pixels;
using jpegbed::Source;

// Every channel of every pixel within this many levels of the page without re-encoding, and the
// mean difference below kMeanTolerance: what JPEG at the high-quality setting (95) keeps of the
// test pictures at 72 dpi.
constexpr int kPixelTolerance = 40;
constexpr double kMeanTolerance = 1.0;

// The search moves on by one character, so overlapping hits count too. Many tests tell two
// spellings apart: "/beginjpeg" is the definition in the procset, while "beginjpeg " with its
// blank is a use of it for one image.
std::size_t Count(const std::string& text, std::string_view what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Asks the shell to run gs and goes by the exit status, with all output dropped. The rendering
// tests skip themselves when this is false, so a machine without Ghostscript reports a skip and
// not a failure.
bool HaveGhostscript()
{
    return std::system("gs --version > /dev/null 2>&1") == 0;
}

// The pages Ghostscript renders of a job, as RGB rasters of one size; none when it fails.
std::optional<std::vector<Raster>> Render(const std::string& job)
{
    // The folder lives as long as this function, so the pages are read into memory below and
    // nothing returned refers to a file in it.
    testfiles::TempFolder folder("renps-jpeg-gs");
    const std::filesystem::path input = folder.Path() / "job.ps";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // Ghostscript opens the file. A named stream would still hold data back at that point.
    std::ofstream(input, std::ios::binary) << job;
    // Without -dNOPAUSE and -dBATCH Ghostscript would wait for input after a page and at the end
    // of the job. At -r72 one pixel is one PostScript unit. Ghostscript fills in %d with the page
    // number, starting at 1.
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -sOutputFile=" +
                                (folder.Path() / "page%d.ppm").string() + " " + input.string() + " > " +
                                (folder.Path() / "gs.log").string() + " 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::ifstream log(folder.Path() / "gs.log");
        ADD_FAILURE() << "Ghostscript failed: " << std::string(std::istreambuf_iterator<char>(log), {});
        return std::nullopt;
    }
    std::vector<Raster> pages;
    // The number of pages is not known beforehand: the loop ends at the first number that has no
    // file. A job without pages gives an empty vector, which is not the same as the nullopt of a
    // failed run.
    for (int page = 1;; ++page) {
        std::ifstream in(folder.Path() / ("page" + std::to_string(page) + ".ppm"), std::ios::binary);
        if (!in)
            break;
        std::string magic;
        int maximum = 0;
        Raster raster;
        in >> magic >> raster.width >> raster.height >> maximum;
        // Exactly one whitespace character stands between the maximum value and the pixels.
        // Skipping whitespace in general would also eat leading pixel bytes that happen to be 9,
        // 10, 13 or 32, and shift the whole raster.
        in.get();
        raster.rgb.assign(std::istreambuf_iterator<char>(in), {});
        pages.push_back(std::move(raster));
    }
    return pages;
}


// The JPEG data of each rewritten image in a stream.
std::vector<std::string> JpegsOf(const std::string& stream, bool binary)
{
    std::vector<std::string> jpegs;
    // The blank keeps the definition in the procset out of the search. The data begins 10
    // characters on, the length of "beginjpeg ", and runs up to " endjpeg\r\n"; a use without that
    // end stops the search and what was found so far is returned.
    for (std::size_t at = stream.find("beginjpeg "); at != std::string::npos; at = stream.find("beginjpeg ", at + 1)) {
        const std::size_t start = at + 10;
        const std::size_t end = stream.find(" endjpeg\r\n", start);
        if (end == std::string::npos)
            break;
        std::string data = stream.substr(start, end - start);
        // In a job that is not binary the JPEG data travels as ASCII85 text closed by "~>". The
        // two closing characters are checked here and kept from the decoder, so both kinds of job
        // give plain JPEG bytes to the caller.
        if (!binary) {
            ByteBuffer decoded;
            auto codecs = DelayImports::RenderingUtilitiesLibrary().CreateWmUtil(1);
            EXPECT_EQ(data.substr(data.size() - 2), "~>");
            EXPECT_TRUE(codecs->ASCII85Decode(data.data(), data.size() - 2, decoded));
            data.assign(reinterpret_cast<const char*>(decoded.data()), decoded.size());
        }
        jpegs.push_back(data);
    }
    return jpegs;
}

// Capture files left in a state folder's temporary folder.
int CaptureFilesIn(const std::filesystem::path& state)
{
    int files = 0;
    std::error_code error;
    // With the error code a missing folder does not throw but gives an empty range, so the count
    // is 0 before anything was captured. The rfind at position 0 is a test for the prefix.
    for (const auto& entry : std::filesystem::directory_iterator(state / "temp", error))
        files += entry.path().filename().string().rfind("tlv", 0) == 0 ? 1 : 0;
    return files;
}

// Points the platform's state directory at a folder of the test's own, so the capture files
// counted there come from this test alone. The member is built before the constructor body uses
// it, and the destructor body resets the directory before the folder goes.
class PSJpegTest : public ::testing::Test {
protected:
    PSJpegTest() { platform::SetStateDirectory(state_.String()); }
    ~PSJpegTest() override { platform::SetStateDirectory(""); }
    int CaptureFiles() const { return CaptureFilesIn(state_.Path()); }

    testfiles::TempFolder state_{"renps-jpeg"};
};

// The same job with the feature off and on.
struct Pair {
    std::string plain;
    std::string encoded;
};
// Runs the same calls through two beds that differ in the compression setting alone, so a
// difference between the two jobs comes from the re-encoding. The inner block ends the first bed
// before the second one is made.
Pair RunBoth(const std::vector<std::string>& calls, bool binary, ULONG format = BMF_24BPP)
{
    Pair pair;
    {
        Bed off;
        off.Enable(VAL_JPEG_COMPRESSION_OFF, binary);
        pair.plain = off.OnePageJob(calls, format);
    }
    Bed on;
    on.Enable(VAL_JPEG_COMPRESSION_HIGH_QUALITY, binary);
    pair.encoded = on.OnePageJob(calls, format);
    return pair;
}

// Takes each way the core can write an image, in grey and RGB, and checks the result three ways:
// the text of the job, the header of the JPEG data, and the page as Ghostscript renders it.
TEST_F(PSJpegTest, EveryFormatOfTheCoreRendersAsBeforeWithJpegData)
{
    struct Case {
        const char* name;
        int components;
        Source source;
        bool binary;
    };
    const Case cases[] = {
        {"grey, hexadecimal", 1, Source::Hex, false},   {"RGB, hexadecimal", 3, Source::Hex, false},
        {"grey, ASCII85", 1, Source::Ascii85, false},   {"RGB, ASCII85", 3, Source::Ascii85, false},
        {"grey, binary raw", 1, Source::Raw, true},     {"RGB, binary raw", 3, Source::Raw, true},
        {"grey, binary run-length", 1, Source::RunLength, true},
        {"RGB, binary run-length", 3, Source::RunLength, true},
    };
    if (!HaveGhostscript())
        GTEST_SKIP() << "Ghostscript (gs) is not installed";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pixels picture = jpegbed::Picture(96, 64, c.components);
        const Pair job = RunBoth({ImageCall(picture, c.source, c.binary)}, c.binary);
        // No doNimage call may be left, the procset is defined once, and the markers that the
        // capture puts around an image must not reach the printer.
        EXPECT_EQ(Count(job.encoded, "doNimage\r\n"), 0u);
        EXPECT_EQ(Count(job.encoded, "/beginjpeg"), 1u);
        EXPECT_EQ(Count(job.encoded, PSJpeg::kBeginMarker) + Count(job.encoded, PSJpeg::kEndMarker), 0u);
        EXPECT_LT(job.encoded.size(), job.plain.size());
        // The length 15 is given because the literal holds zero bytes, at which a string built
        // from the bare pointer would end: 5 bytes of number and 10 of "beginjpeg ". The literal
        // is split after \x00 because the b and e that follow are hexadecimal digits and would
        // join the escape.
        EXPECT_NE(job.encoded.find(c.binary ? std::string("\x85\x01\x00\x00\x00" "beginjpeg ", 15)
                                             : std::string(" 0\r\nbeginjpeg ")),
                  std::string::npos);

        const std::vector<std::string> jpegs = JpegsOf(job.encoded, c.binary);
        ASSERT_EQ(jpegs.size(), 1u);
        const auto decoded = jpegdecode::Decode(jpegs[0]);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->width, 96);
        EXPECT_EQ(decoded->height, 64);
        EXPECT_EQ(decoded->components, c.components);
        EXPECT_FALSE(decoded->progressive);
        EXPECT_EQ(decoded->luminanceQuantDc, 2u);  // quality 95, the high-quality setting

        const auto plain = Render(job.plain);
        const auto encoded = Render(job.encoded);
        ASSERT_TRUE(plain && encoded);
        ASSERT_EQ(plain->size(), 1u);
        ASSERT_EQ(encoded->size(), 1u);
        const Difference d = Compare(plain->front(), encoded->front());
        EXPECT_LE(d.largest, kPixelTolerance) << "mean " << d.mean;
        EXPECT_LT(d.mean, kMeanTolerance) << "largest " << d.largest;
        // Two empty pages would pass the comparison above. So the page is also compared with one
        // from a job without images, and the mean must differ by more than the tolerance allowed
        // between the plain and the encoded page.
        EXPECT_GT(Compare(plain->front(), Render(Bed().OnePageJob({}))->front()).mean, 1.0)
            << "the image is not on the page";
    }
}

TEST_F(PSJpegTest, EachPageCarriesTheProcsetItUses)
{
    if (!HaveGhostscript())
        GTEST_SKIP() << "Ghostscript (gs) is not installed";
    // The pages save and restore their state, so definitions of page 1 are gone on page 2.
    std::string jobs[2];
    // Run 0 has the feature off and gives the reference, run 1 has it on. The core's prolog is
    // sent once, ahead of both pages, while the definition of beginjpeg has to come again on page
    // 2.
    for (int on = 0; on < 2; ++on) {
        Bed bed;
        bed.Enable(on == 1 ? VAL_JPEG_COMPRESSION_HIGH_QUALITY : VAL_JPEG_COMPRESSION_OFF);
        bed.StartDoc();
        bed.Core(jpegbed::CoreProlog());
        for (int page = 1; page <= 2; ++page) {
            bed.StartPage(page);
            bed.Image(ImageCall(jpegbed::Picture(80, 60, 3), Source::Hex, false));
            bed.Image(ImageCall(jpegbed::Picture(40, 30, 1), Source::Ascii85, false, {300, 100, 120, 90}));
            bed.SendPage();
        }
        bed.EndDoc();
        jobs[on] = bed.plugin.output;
    }
    // One definition for each of the two pages, and two images on each page: 2 and 4. A single
    // definition on page 1 would leave page 2 with an undefined name after the restore.
    EXPECT_EQ(Count(jobs[1], "/beginjpeg"), 2u);
    EXPECT_EQ(Count(jobs[1], "beginjpeg "), 4u);
    const auto plain = Render(jobs[0]);
    const auto encoded = Render(jobs[1]);
    ASSERT_TRUE(plain && encoded);
    ASSERT_EQ(plain->size(), 2u);
    ASSERT_EQ(encoded->size(), 2u);
    for (int page = 0; page < 2; ++page) {
        const Difference d = Compare((*plain)[page], (*encoded)[page]);
        EXPECT_LE(d.largest, kPixelTolerance) << "page " << page + 1;
        EXPECT_LT(d.mean, kMeanTolerance) << "page " << page + 1;
    }
}

// Each case spoils a call in one respect or gives it a source that is not taken. The call must
// then be found in the output byte for byte, with no marker, no procset and no JPEG data around
// it.
TEST_F(PSJpegTest, ImagesTheCaptureCannotImproveGoOutAsTheCoreWroteThem)
{
    const Pixels picture = jpegbed::Picture(48, 32, 3);
    std::string fourBit = ImageCall(picture, Source::Hex, false);
    fourBit.replace(fourBit.find(" 24 "), 4, " 4 ");
    std::string fourteenTokens = ImageCall(picture, Source::Hex, false);
    // Takes one of the three closing zeros away, so the argument line is one token short while the
    // rest of the call stays as it was.
    fourteenTokens.replace(fourteenTokens.find(" 0 0 0\r\n"), 8, " 0 0\r\n");
    std::string shortRaw = ImageCall(picture, Source::Raw, true);
    // The data begins 10 characters after the start of "doNimage\r\n". The first 100 bytes stay
    // and the others go: of 48 * 32 * 3 = 4608 bytes, 4508 are erased, though the arguments still
    // announce the full size.
    shortRaw.erase(shortRaw.find("doNimage\r\n") + 10 + 100, picture.bytes.size() - 100);
    std::string badAscii85 = ImageCall(picture, Source::Ascii85, false);
    // The brace lies outside the ASCII85 alphabet, which runs from ! to u with z as a short form.
    // It is put two characters into the data, so decoding fails after it has begun.
    badAscii85.insert(badAscii85.find("doNimage\r\n") + 12, "{");
    std::string huge = ImageCall(picture, Source::Hex, false);
    // At three bytes a pixel this announces 60000 * 60000 * 3 = 10,800,000,000 bytes, more than a
    // 32-bit size can hold, while the data is still that of the small picture.
    huge.replace(huge.find(": 48 32"), 7, ": 60000 60000");
    std::string negative = ImageCall(picture, Source::Hex, false);
    negative.replace(negative.find(": 48 32"), 7, ": -48 32");
    std::string sourceAbove3 = ImageCall(picture, Source::Hex, false);
    sourceAbove3.replace(sourceAbove3.find(" 0 0 1 0 0 0\r\n"), 14, " 0 0 4 0 0 0\r\n");
    // A token of the binary block that is an array bracket: the argument line cannot be rewritten.
    std::string bracket = ImageCall(picture, Source::Raw, true);
    bracket[2 + 4 * 5] = '[';

    struct Case {
        const char* name;
        std::string call;
        bool binary;
        ULONG format;
    };
    // The format at the end of a case is that of the source surface handed over with the call. In
    // the last two cases the text of the call is a good one, so the format alone is what holds the
    // encoding back.
    const Case cases[] = {
        {"a mask without doNimage", "0 0 moveto 1 1 true [1 0 0 1 0 0] {<ff>} imagemask\r\n", false, BMF_24BPP},
        {"noise JPEG cannot shrink", ImageCall(jpegbed::Noise(48, 32, 1), Source::Raw, true), true, BMF_8BPP},
        {"4 bits a pixel", fourBit, false, BMF_24BPP},
        {"14 tokens", fourteenTokens, false, BMF_24BPP},
        {"raw data shorter than the image", shortRaw, true, BMF_24BPP},
        {"ASCII85 that does not decode", badAscii85, false, BMF_24BPP},
        {"an image too large to take", huge, false, BMF_24BPP},
        {"a negative width", negative, false, BMF_24BPP},
        {"a data source above 3", sourceAbove3, false, BMF_24BPP},
        {"an argument block that is not all numbers", bracket, true, BMF_24BPP},
        {"a 1-bit source", ImageCall(picture, Source::Hex, false), false, BMF_1BPP},
        {"a PNG source", ImageCall(picture, Source::Hex, false), false, BMF_PNG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::ReportCollector reports;
        Bed bed;
        bed.Enable(VAL_JPEG_COMPRESSION_HIGH_QUALITY, c.binary);
        const std::string out = bed.OnePageJob({c.call}, c.format);
        EXPECT_NE(out.find(c.call), std::string::npos);
        // Searched without the blank, so this covers the definition as well: a page on which no
        // image was rewritten carries no procset.
        EXPECT_EQ(Count(out, "beginjpeg"), 0u);
        EXPECT_EQ(Count(out, "/beginjpeg"), 0u);
        EXPECT_EQ(Count(out, PSJpeg::kBeginMarker) + Count(out, PSJpeg::kEndMarker), 0u);
        // The job still runs to its closing comment, so the refused image did not cut off what
        // follows it.
        EXPECT_NE(out.find("%%EOF\r\n"), std::string::npos);
    }
}

// Here the image data is good and the fault lies in the argument block. The call has to go out
// from its first byte, with no half-written replacement ahead of it.
TEST_F(PSJpegTest, AFailureAfterTheImageWasEncodedSendsItWholeAndUnchanged)
{
    testfiles::ReportCollector reports;
    std::string call = ImageCall(jpegbed::Picture(48, 32, 3), Source::Raw, true);
    call[2 + 4 * 5] = '[';  // token 5 is "[": the new argument block cannot be made
    Bed bed;
    bed.Enable(VAL_JPEG_COMPRESSION_HIGH_QUALITY, true);
    // Text is put directly ahead of the call and searched for as one piece with it, which shows
    // that nothing was lost, doubled or slipped in where the two meet.
    const std::string out = bed.OnePageJob({"0 setgray\r\n" + call});
    EXPECT_NE(out.find("0 setgray\r\n" + call), std::string::npos);
    EXPECT_EQ(Count(out, "beginjpeg"), 0u);
    // The report names the method that gave up, so the image is known to have got as far as the
    // encoding step and was not passed by earlier.
    EXPECT_NE(reports.Joined().find("PSJpeg::ProcessImageJPEG"), std::string::npos) << reports.Joined();
}

TEST_F(PSJpegTest, TheTextAfterTheImageDataIsKeptWhole)
{
    struct Case {
        const char* name;
        Source source;
        bool binary;
        std::string after;  // what the core writes after " Z\r\n"
    };
    const Case cases[] = {
        {"hexadecimal", Source::Hex, false, ";\r\n(after) pop\r\n"},
        {"ASCII85", Source::Ascii85, false, ";\r\n(after) pop\r\n"},
        {"binary raw", Source::Raw, true, ";\r\n(after) pop\r\n"},
        {"binary run-length that compressed", Source::RunLength, true, ";\r\n(after) pop\r\n"},
        {"nothing after the restore", Source::Hex, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs of three: the run-length data is shorter than the pixels, the JPEG data shorter still.
        Pixels flat{64, 64, 1, {}};
        // The largest value is 63 / 3 * 6 + 63 = 189, so the sum fits a byte and does not wrap. A
        // row has 21 runs of three equal pixels and one single pixel at its end.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                flat.bytes += static_cast<char>(x / 3 * 6 + y);
        std::string call = ImageCall(flat, c.source, c.binary);
        // The 7 characters replaced are " Z\r\n;\r\n", and the restore itself is put back. The
        // search is from the end because image data, above all in binary, could hold the same
        // characters.
        call.replace(call.rfind(" Z\r\n;\r\n"), 7, " Z\r\n" + c.after);
        Bed bed;
        bed.Enable(VAL_JPEG_COMPRESSION_HIGH_QUALITY, c.binary);
        const std::string out = bed.OnePageJob({call});
        ASSERT_EQ(Count(out, "beginjpeg "), 1u);
        // The 10 skips " endjpeg\r\n" itself, so the comparison begins right after the new image
        // call.
        const std::size_t end = out.find(" endjpeg\r\n") + 10;
        // The rest after the restore, then a blank, then the end marker's line feed.
        const std::string expected = c.after.empty() ? std::string(" \n") : c.after.substr(0, c.after.size() - 1) + " \n";
        // For ";\r\n(after) pop\r\n" the last line feed is dropped and a blank and a line feed are
        // added, which gives ";\r\n(after) pop\r \n". With nothing after the restore, " \n" alone
        // is left.
        EXPECT_EQ(out.substr(end, expected.size()), expected);
    }
}

// Follows the output over four pages: the prolog leaves at the first StartPage, page 1 waits for
// its SendPage because images are rewritten there, and the pages without images must not stay
// behind either.
TEST_F(PSJpegTest, APageIsSentAtItsEndAndNothingWaitsAfterTheLastImage)
{
    Bed bed;
    bed.Enable();
    bed.StartDoc();
    bed.Core(jpegbed::CoreProlog());
    bed.StartPage(1);
    EXPECT_NE(bed.plugin.output.find("%%EndProlog"), std::string::npos) << "the prolog goes out at the first page";
    bed.Image(ImageCall(jpegbed::Picture(64, 48, 3), Source::Hex, false));
    bed.Core("(text after the image) show\r\n");
    EXPECT_EQ(bed.plugin.output.find("beginjpeg"), std::string::npos) << "the page is held until it ends";
    bed.SendPage();
    EXPECT_NE(bed.plugin.output.find("(text after the image) show"), std::string::npos);
    for (int page = 2; page <= 4; ++page) {
        bed.StartPage(page);
        bed.Core("(page " + std::to_string(page) + ") show\r\n");
        bed.SendPage();
        // The search joins the text to the restore that ends the page, so the whole page has to be
        // out by now and not just its beginning.
        EXPECT_NE(bed.plugin.output.find("(page " + std::to_string(page) + ") show\r\npagesave restore"),
                  std::string::npos)
            << "page " << page << " went out at its end";
    }
    bed.EndDoc();
    EXPECT_EQ(CaptureFiles(), 0);
}

// If an image has been opened and not closed, its end is not known and the page cannot be
// processed. The text must then be kept and still reach the printer at the end of the document.
TEST_F(PSJpegTest, AnImageStillOpenKeepsThePageUntilTheEndOfTheDocument)
{
    Bed bed;
    bed.Enable();
    bed.StartDoc();
    bed.StartPage(1);
    SURFOBJ source{};
    source.iBitmapFormat = BMF_24BPP;
    // The last argument true writes the marker that opens an image. No call with false follows,
    // and the image is sent with Core, so the closing marker is missing from the stream.
    bed.jpeg.WriteImageMarker(bed.pdev, &source, nullptr, nullptr, true);
    bed.Core(ImageCall(jpegbed::Picture(16, 16, 1), Source::Hex, false));
    const std::size_t before = bed.plugin.output.size();
    bed.SendPage();
    bed.StartPage(2);
    // Neither the end of page 1 nor the start of page 2 may send anything while the image is open.
    EXPECT_EQ(bed.plugin.output.size(), before);
    bed.EndDoc();
    // At the end of the document it goes out as it is.
    EXPECT_NE(bed.plugin.output.find(std::string(PSJpeg::kBeginMarker) + ":"), std::string::npos);
    EXPECT_NE(bed.plugin.output.find("%%EOF"), std::string::npos);
}

TEST_F(PSJpegTest, ACoreThatWritesInSmallBlocksIsFoundAlike)
{
    Bed bed;
    bed.Enable();
    bed.StartDoc();
    bed.Core(jpegbed::CoreProlog());
    bed.StartPage(1);
    bed.Core("0 setgray\r\n");
    // With blocks of 7 and of 1 character, "doNimage\r\n", which has 10, cannot lie within one
    // write. The images can be found only in the joined text, not in single blocks.
    bed.Image(ImageCall(jpegbed::Picture(64, 48, 3), Source::Ascii85, false), BMF_24BPP, 7);
    bed.Image(ImageCall(jpegbed::Picture(32, 16, 1), Source::Hex, false), BMF_8BPP, 1);
    bed.SendPage();
    bed.EndDoc();
    EXPECT_EQ(Count(bed.plugin.output, "beginjpeg "), 2u);
}

TEST_F(PSJpegTest, NestedCoreCallsGetNoMarkers)
{
    Bed bed;
    bed.Enable();
    bed.StartDoc();
    bed.StartPage(1);
    // Makes the image that follows a call within a core call. Without markers it is not seen as an
    // image to rewrite, so the doNimage call stays and no JPEG data appears.
    bed.jpeg.EnterCoreCall();
    bed.Image(ImageCall(jpegbed::Picture(64, 48, 3), Source::Hex, false));
    bed.jpeg.LeaveCoreCall();
    bed.SendPage();
    bed.EndDoc();
    EXPECT_EQ(Count(bed.plugin.output, "doNimage\r\n"), 1u);
    EXPECT_EQ(Count(bed.plugin.output, "beginjpeg"), 0u);
}

// The table shows how the inputs combine: the option must be present and not off, Acrobat turns
// the feature off unless its escapes are refused, and the protocol is compared without regard to
// case.
TEST_F(PSJpegTest, EnablingFollowsTheSettingTheApplicationAndTheProtocol)
{
    struct Case {
        const char* name;
        std::optional<tagValueEnum> option;
        bool acrobat;
        bool suppressed;
        std::string protocol;
        bool enabled;
        bool binary;
    };
    const Case cases[] = {
        {"no setting", std::nullopt, false, false, "ASCII", false, false},
        {"off", VAL_JPEG_COMPRESSION_OFF, false, false, "ASCII", false, false},
        {"high quality", VAL_JPEG_COMPRESSION_HIGH_QUALITY, false, false, "ASCII", true, false},
        {"Acrobat", VAL_JPEG_COMPRESSION_LOW_QUALITY, true, false, "ASCII", false, false},
        {"Acrobat with the escapes refused", VAL_JPEG_COMPRESSION_LOW_QUALITY, true, true, "ASCII", true, false},
        {"binary in any case", VAL_JPEG_COMPRESSION_MEDIUM_QUALITY, false, false, "bInArY", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bed bed;
        // The protocol has to be in place before ProcessEnablePDEV, which settles both whether the
        // feature is on and whether the job is binary.
        bed.helper.protocol = c.protocol;
        DevmodeImage devmode = jpegbed::JobDevmode(c.option);
        XDevmode settings(devmode.Get(), devmode.Size(), false);
        bed.jpeg.ProcessEnablePDEV(nullptr, settings, &bed.plugin, &bed.pdevobj, bed.pdev, c.acrobat, c.suppressed);
        EXPECT_EQ(bed.jpeg.IsEnabled(), c.enabled);
        bed.StartDoc();
        // Enabling alone is not what this checks: the capture file has to be there once the
        // document has started, exists only if the feature is on, and is gone again after EndDoc.
        EXPECT_EQ(CaptureFiles(), c.enabled ? 1 : 0);
        bed.StartPage(1);
        bed.Image(ImageCall(jpegbed::Picture(64, 48, 3), c.binary ? Source::Raw : Source::Hex, c.binary));
        bed.SendPage();
        bed.EndDoc();
        EXPECT_EQ(Count(bed.plugin.output, "beginjpeg "), c.enabled ? 1u : 0u);
        EXPECT_EQ(CaptureFiles(), 0);
    }
}

TEST_F(PSJpegTest, WritesAreTakenOnlyWhileCapturing)
{
    Bed bed;
    bed.Enable();
    DWORD written = 0;
    // E_NOTIMPL outside a document means the write was not taken, which differs from E_FAIL for a
    // bad write during the capture. A caller must keep the two apart.
    EXPECT_EQ(bed.jpeg.WriteToBuffer("x", 1, &written), E_NOTIMPL);
    bed.StartDoc();
    EXPECT_EQ(bed.jpeg.WriteToBuffer("x", 1, &written), S_OK);
    EXPECT_EQ(written, 1u);
    // While capturing, a null buffer or a length of zero is refused as an error and not counted as
    // an empty write.
    EXPECT_EQ(bed.jpeg.WriteToBuffer(nullptr, 1, &written), E_FAIL);
    EXPECT_EQ(bed.jpeg.WriteToBuffer("x", 0, &written), E_FAIL);
    EXPECT_EQ(bed.jpeg.WriteDataToPrinter("x", 0), E_FAIL);
    bed.EndDoc();
    EXPECT_EQ(bed.jpeg.WriteToBuffer("x", 1, &written), E_NOTIMPL);
}

TEST_F(PSJpegTest, EveryDocumentOfThePdevIsCaptured)
{
    Bed bed;
    bed.Enable();
    for (int document = 1; document <= 2; ++document) {
        SCOPED_TRACE(document);
        // Emptied for each document so that the counts below are those of one. The second document
        // has to define beginjpeg again and cannot lean on the first.
        bed.plugin.output.clear();
        bed.StartDoc();
        bed.StartPage(1);
        bed.Image(ImageCall(jpegbed::Picture(64, 48, 3), Source::Hex, false));
        bed.SendPage();
        bed.EndDoc();
        EXPECT_TRUE(bed.jpeg.IsEnabled());
        EXPECT_EQ(Count(bed.plugin.output, "beginjpeg "), 1u);
        EXPECT_EQ(Count(bed.plugin.output, "/beginjpeg"), 1u);
    }
}

TEST_F(PSJpegTest, AResetToAPdevWithTheFeatureOffSendsWhatWasHeldAtOnce)
{
    Bed bed;
    bed.Enable();
    bed.StartDoc();
    bed.Core(jpegbed::CoreProlog());
    bed.StartPage(1);
    bed.Core("(held) show\r\n");
    bed.Image(ImageCall(jpegbed::Picture(64, 48, 3), Source::Hex, false));
    // Makes sure the text is really being held before the reset; otherwise finding it afterwards
    // would prove nothing.
    ASSERT_EQ(bed.plugin.output.find("(held)"), std::string::npos);

    PSJpeg next;
    DevmodeImage devmode = jpegbed::JobDevmode(VAL_JPEG_COMPRESSION_OFF);
    XDevmode settings(devmode.Get(), devmode.Size(), false);
    next.ProcessEnablePDEV(nullptr, settings, &bed.plugin, &bed.pdevobj, bed.pdev, false, false);
    // The plugin must refer to the new object from here on, so that writes during and after the
    // reset go to it. The old object stays alive, as its held page is taken over in the next call.
    bed.plugin.jpeg = &next;
    next.ProcessResetPDEV(&bed.pdevobj, bed.pdev, bed.jpeg);
    EXPECT_NE(bed.plugin.output.find("(held) show"), std::string::npos);
    // What was held does not go out raw: the finished image in it is still re-encoded, although
    // the new PDEV has the feature off.
    EXPECT_EQ(Count(bed.plugin.output, "beginjpeg "), 1u);
    EXPECT_EQ(CaptureFiles(), 0);
    bed.Core("(after the reset) show\r\n");
    // With no capture left, text reaches the output at once, without a SendPage.
    EXPECT_NE(bed.plugin.output.find("(after the reset) show"), std::string::npos);
}

TEST_F(PSJpegTest, AResetToAPdevWithTheFeatureOnCarriesTheCaptureOver)
{
    Bed bed;
    bed.Enable();
    bed.StartDoc();
    bed.StartPage(1);
    bed.Core("(held) show\r\n");
    PSJpeg next;
    DevmodeImage devmode = jpegbed::JobDevmode(VAL_JPEG_COMPRESSION_HIGH_QUALITY);
    XDevmode settings(devmode.Get(), devmode.Size(), false);
    next.ProcessEnablePDEV(nullptr, settings, &bed.plugin, &bed.pdevobj, bed.pdev, false, false);
    bed.plugin.jpeg = &next;
    next.ProcessResetPDEV(&bed.pdevobj, bed.pdev, bed.jpeg);
    // The held text is sent at the reset here too. What carries over is the capture itself, so one
    // file is still there and later pages are captured by the new object.
    EXPECT_NE(bed.plugin.output.find("(held) show"), std::string::npos);
    EXPECT_EQ(CaptureFiles(), 1);
    // The page and image calls go straight to the new object because bed.jpeg is still the old
    // one. The two WriteImageMarker calls, true and then false, have to enclose the core's image
    // text.
    next.ProcessStartPage(bed.pdev);
    SURFOBJ source{};
    source.iBitmapFormat = BMF_24BPP;
    next.WriteImageMarker(bed.pdev, &source, nullptr, nullptr, true);
    bed.Core(ImageCall(jpegbed::Picture(64, 48, 3), Source::Hex, false));
    next.WriteImageMarker(bed.pdev, &source, nullptr, nullptr, false);
    next.ProcessSendPage(bed.pdev);
    next.ProcessEndDoc(bed.pdev);
    EXPECT_EQ(Count(bed.plugin.output, "beginjpeg "), 1u);
    EXPECT_EQ(CaptureFiles(), 0);
}

// The closing Ctrl-D is owed if the job is diverted to a temporary file, the capture is on and
// none was sent before. The cases take away one of these conditions at a time.
TEST_F(PSJpegTest, TheClosingCtrlDIsWrittenOnceForADivertedJob)
{
    struct Case {
        const char* name;
        bool diverted;
        bool alreadySent;
        bool enabled;
        std::size_t ctrlD;
    };
    const Case cases[] = {
        {"diverted", true, false, true, 1},
        {"already sent", true, true, true, 0},
        {"not diverted", false, false, true, 0},
        {"capture off: the dispatch's", true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bed bed;
        bed.Enable(c.enabled ? VAL_JPEG_COMPRESSION_HIGH_QUALITY : VAL_JPEG_COMPRESSION_OFF);
        if (c.diverted)
            bed.pdev.SetDwordProperty(PDEVPROP_SPOOL_TO_TEMP_FILE, 1);
        if (c.alreadySent)
            bed.pdev.SetDwordProperty(PDEVPROP_CTRL_D_SENT, 1);
        bed.StartDoc();
        bed.StartPage(1);
        bed.SendPage();
        bed.EndDoc();
        // The page is left empty and the job has no image data, so a byte of value 4 in the output
        // can be counted as a Ctrl-D.
        EXPECT_EQ(Count(bed.plugin.output, "\x04"), c.ctrlD);
        if (c.ctrlD == 1) {
            EXPECT_EQ(bed.plugin.output.back(), '\x04');
            // The property records that the character has gone out, and the "already sent" case
            // shows that it holds back a second one.
            EXPECT_TRUE(bed.pdev.HasProperty(PDEVPROP_CTRL_D_SENT));
        }
    }
}

// The encoder settings of a printer, in the registry.
class PSJpegSettingsTest : public ::testing::Test {
protected:
    // Returns nothing because the ASSERT macros may stand only in functions that return void. A
    // failed one leaves this helper, but the calling test goes on. RegCreateKeyExW opens the key
    // if it exists, so repeated calls add to the same settings.
    void SetValue(const char16_t* name, DWORD type, const void* data, DWORD size)
    {
        const std::u16string path = u"Software\\Talvo\\PrinterDriver\\V5.0\\Office Annex\\JPEG Compression";
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void SetDword(const char16_t* name, DWORD value) { SetValue(name, REG_DWORD, &value, sizeof value); }

    // The first JPEG of a job with the image given, printed to the test printer.
    std::string Encode(const Pixels& picture, tagValueEnum option = VAL_JPEG_COMPRESSION_HIGH_QUALITY)
    {
        Bed bed;
        // The handle ties the job to the test printer, whose settings SetValue writes. The job is
        // binary, so the JPEG data is found in the stream without decoding.
        bed.Enable(option, true, printer_.Handle());
        bed.StartDoc();
        bed.StartPage(1);
        bed.Image(ImageCall(picture, Source::Raw, true));
        bed.SendPage();
        bed.EndDoc();
        const std::vector<std::string> jpegs = JpegsOf(bed.plugin.output, true);
        // If no image was rewritten there is no first element to take, and the caller gets an
        // empty string.
        return jpegs.empty() ? std::string() : jpegs.front();
    }

    // The name must match the one in the registry path of SetValue, or the values would belong to
    // another printer.
    testfiles::TestPrinter printer_{u"Office Annex"};
};

TEST_F(PSJpegSettingsTest, QualityComesFromTheRegistryClampedOrFromTheSetting)
{
    const Pixels picture = jpegbed::Picture(64, 48, 3);
    struct Case {
        const char* name;
        tagValueEnum option;
        // The standard table has 16 here, and from quality 50 up it is scaled by 200 - 2 * quality
        // per cent with rounding. Quality 95 gives (16 * 10 + 50) / 100 = 2, 87 gives (16 * 26 +
        // 50) / 100 = 4, and 80 gives (16 * 40 + 50) / 100 = 6.
        unsigned dc;  // the luminance DC quantizer that quality gives
    };
    const Case defaults[] = {
        {"high", VAL_JPEG_COMPRESSION_HIGH_QUALITY, 2},    // 95
        {"medium", VAL_JPEG_COMPRESSION_MEDIUM_QUALITY, 4},  // 87
        {"low", VAL_JPEG_COMPRESSION_LOW_QUALITY, 6},      // 80
    };
    for (const Case& c : defaults) {
        SCOPED_TRACE(c.name);
        const auto decoded = jpegdecode::Decode(Encode(picture, c.option));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->luminanceQuantDc, c.dc);
    }
    // 150 is brought down to 100, where the scale is 0 per cent and each quantizer is raised to
    // the least value, 1. The other values, out of range as well, must not keep a valid JPEG from
    // being made.
    SetDword(u"Quality", 150);
    SetDword(u"DCTMethod", 7);
    SetDword(u"Smoothing", 0xFFFFFFFF);
    SetDword(u"Optimization", 1);
    const auto clamped = jpegdecode::Decode(Encode(picture));
    ASSERT_TRUE(clamped.has_value());
    EXPECT_TRUE(clamped->luminanceQuantAllOnes);
    // A value of another type is no number: the default stands.
    SetValue(u"Quality", REG_SZ, u"50", 6);
    // The text takes the place of the 150 set before; its 6 bytes are two characters and the
    // terminator at 2 bytes each. Read as the number 50 it would give a DC quantizer of 16, not
    // the 2 of the high-quality setting.
    const auto typed = jpegdecode::Decode(Encode(picture));
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(typed->luminanceQuantDc, 2u);
}

TEST_F(PSJpegSettingsTest, TheSizeTestComparesWhatIsSent)
{
    // Noise at quality 100: its JPEG is shorter than the hexadecimal data, its ASCII85 text is not.
    SetDword(u"Quality", 100);
    // 64 * 64 = 4096 pixels make 8192 hexadecimal digits, line breaks aside. ASCII85 writes 5
    // characters for 4 bytes, so a JPEG of about 6554 bytes or more is no shorter as text,
    // although it still is as bytes.
    const Pixels noise = jpegbed::Noise(64, 64, 1);
    Bed bed;
    bed.Enable(VAL_JPEG_COMPRESSION_HIGH_QUALITY, false, printer_.Handle());
    const std::string call = ImageCall(noise, Source::Hex, false);
    const std::string out = bed.OnePageJob({call}, BMF_8BPP);
    EXPECT_EQ(Count(out, "beginjpeg"), 0u);
    EXPECT_NE(out.find(call), std::string::npos);
    // The case is the one meant: the raw JPEG data alone would have passed the test.
    const auto codecs = DelayImports::RenderingUtilitiesLibrary().CreateWmUtil(1);
    codecs->SetJpegQuality(100);
    // The encoder takes the pointer and the size by reference and supplies the buffer, which
    // belongs to the caller afterwards and is released with free.
    unsigned char* jpeg = nullptr;
    std::size_t size = 0;
    // Rows are numbered from 1 and handed over one at a time, so row 1 starts at byte 0 and row 64
    // at byte 4032. The size is used only after the last row.
    for (int row = 1; row <= 64; ++row)
        codecs->JPEGEncoder(jpeg, reinterpret_cast<const unsigned char*>(noise.bytes.data()) + (row - 1) * 64, size,
                            64, 64, row);
    ByteBuffer text;
    codecs->ASCII85EncodeBlock(text, jpeg, size);
    std::free(jpeg);
    const std::size_t hexLength = jpegbed::Hex(noise.bytes).size();
    // Together the two checks pin the case: by its raw size the JPEG would win over the
    // hexadecimal data, by the size of its ASCII85 text it does not.
    EXPECT_LT(size, hexLength);
    EXPECT_GE(text.size(), hexLength);
}

}  // namespace
