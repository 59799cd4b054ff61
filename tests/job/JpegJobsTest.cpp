// Whole jobs with the JPEG feature on: every form of raster image the core writes, through the real
// plug-in, rendered by Ghostscript and compared pixel by pixel with the same job printed with the
// feature off.
#include "JobSupport.h"

#include "host/DeviceContext.h"
#include "host/Document.h"
#include "host/JobSettings.h"

#include "printer/Expect.h"
#include "printer/Printer.h"
#include "printer/Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using host::Picture;
using printer::Compare;
using printer::Difference;
using printer::Raster;

// Every channel of every pixel within this many levels of the page without re-encoding, and the
// mean difference below kMeanTolerance: what JPEG at the high-quality setting (95) keeps of the
// test pictures at 72 dpi (the tolerance of the re-encoding's own tests).
constexpr int kPixelTolerance = 40;
constexpr double kMeanTolerance = 1.0;

constexpr const char* kJpegOn = "FEAT_JPEG_COMPRESSION = VAL_JPEG_COMPRESSION_HIGH_QUALITY\n";
// The replacement image procset the plug-in sends in a page before its first rewritten image.
constexpr const char* kReplacementProcset = "%%BeginResource: file Pscript_Win_Dib_L2 5.0 0\r\n";
constexpr const char* kJpegOff = "FEAT_JPEG_COMPRESSION = VAL_JPEG_COMPRESSION_OFF\n";

// Every picture. (Noise is none of them: JPEG at the high quality makes even raw noise shorter,
// and shorter is all the rewrite asks, not close.)
const std::vector<Picture> kPictures = {Picture::SmoothGrey,   Picture::SmoothColour, Picture::BandedGrey,
                                        Picture::BandedColour, Picture::Icon,         Picture::Monochrome,
                                        Picture::PngColour};

// What the rewrite replaces: the 1-bit and PNG sources get no markers, and JPEG does not make the
// icon's data shorter.
bool Rewritten(Picture picture)
{
    return picture != Picture::Monochrome && picture != Picture::PngColour && picture != Picture::Icon;
}

// The example definition with the core feature "%OutputProtocol" set to Binary.
fs::path BinaryDefinition(const fs::path& into)
{
    const fs::path to = job::DefinitionWithWorkflowType("family-8432-basic", into, 1);
    std::ifstream in(to / "printer.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string json = text.str();
    const std::size_t features = json.find("\"features\": [", json.find("\"core\""));
    if (features == std::string::npos)
        throw std::runtime_error("the definition has no core features");
    json.insert(features + 13,
                "{\"keyword\": \"%OutputProtocol\", \"options\": [\"ASCII\", \"Binary\"], "
                "\"default\": \"Binary\"},");
    std::ofstream(to / "printer.json", std::ios::binary | std::ios::trunc) << json;
    return to;
}

// The pages Ghostscript renders of the stream after the printer's prelude, at 72 dpi.
std::vector<Raster> Render(const std::string& stream, const fs::path& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    printer::RunOptions options;
    options.device = "ppmraw";
    options.arguments = {"-r72", "-sOutputFile=" + (folder / "page-%d.ppm").string()};
    const printer::RunResult run = printer::RunStream(stream, options);
    EXPECT_TRUE(run.Clean()) << run.Describe();
    std::vector<Raster> pages;
    for (int page = 1;; ++page) {
        std::ifstream in(folder / ("page-" + std::to_string(page) + ".ppm"), std::ios::binary);
        if (!in)
            break;
        // "P6", width, height and the largest value, with comment lines among them.
        std::string fields[4];
        for (std::string& field : fields) {
            in >> std::ws;
            while (in.peek() == '#') {
                std::string comment;
                std::getline(in, comment);
                in >> std::ws;
            }
            in >> field;
        }
        in.get();
        Raster raster;
        EXPECT_EQ(fields[0], "P6");
        raster.width = std::atoi(fields[1].c_str());
        raster.height = std::atoi(fields[2].c_str());
        raster.rgb.assign(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(raster.rgb.size(),
                  static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height) * 3);
        pages.push_back(std::move(raster));
    }
    return pages;
}

// The difference of two rasters in a rectangle of pixels (left, top inclusive; right, bottom not).
Difference CompareArea(const Raster& a, const Raster& b, int left, int top, int right, int bottom)
{
    Raster x{right - left, bottom - top, {}};
    Raster y = x;
    if (a.width != b.width || a.height != b.height || right > a.width || bottom > a.height)
        return Difference{256, 256};
    for (int row = top; row < bottom; ++row) {
        const std::size_t from =
            (static_cast<std::size_t>(row) * static_cast<std::size_t>(a.width) + static_cast<std::size_t>(left)) * 3;
        const std::size_t count = static_cast<std::size_t>(right - left) * 3;
        x.rgb.append(a.rgb, from, count);
        y.rgb.append(b.rgb, from, count);
    }
    return Compare(x, y);
}

// The grey level of a pixel (its red).
int Level(const Raster& raster, int x, int y)
{
    return static_cast<unsigned char>(
        raster
            .rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(raster.width) + static_cast<std::size_t>(x)) *
                 3]);
}

void ExpectAlike(const std::vector<Raster>& plain, const std::vector<Raster>& encoded, const std::string& what)
{
    ASSERT_EQ(plain.size(), encoded.size()) << what;
    for (std::size_t page = 0; page < plain.size(); ++page) {
        const Difference d = Compare(plain[page], encoded[page]);
        EXPECT_LE(d.largest, kPixelTolerance) << what << ", page " << page + 1 << ", mean " << d.mean;
        EXPECT_LT(d.mean, kMeanTolerance) << what << ", page " << page + 1 << ", largest " << d.largest;
    }
}

// The pages of a stream, each from its "%%Page:" line to the next one (the last to the trailer).
std::vector<std::string> Pages(const std::string& stream)
{
    std::vector<std::string> pages;
    for (std::size_t at = stream.find("%%Page: "); at != std::string::npos;) {
        std::size_t next = stream.find("%%Page: ", at + 1);
        const std::size_t end = next == std::string::npos ? stream.find("%%Trailer", at) : next;
        pages.push_back(stream.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = next;
    }
    return pages;
}

// The core's image call on a page: from its argument line (or block) to the grestore after it.
std::string ImageCallOf(const std::string& page, bool binary)
{
    std::size_t op = std::string::npos;
    for (const char* name : {"doNimage\r\n", "doclutimage\r\n", "doPNGimage\r\n"})
        op = std::min(op, page.find(name));
    if (op == std::string::npos)
        return {};
    const std::size_t start = binary ? page.rfind("\x92\x4e", op) : page.rfind(": ", op);
    const std::size_t end = page.find(" Z\r\n;\r\n", op);
    if (start == std::string::npos || end == std::string::npos)
        return {};
    return page.substr(start, end + 7 - start);
}

// The data source of an image call (its 11th number).
long SourceOf(const std::string& call, bool binary)
{
    if (call.empty())
        return -1;
    if (binary) {
        const std::size_t at = 2 + 10 * 5 + 1;
        if (call.size() < at + 4)
            return -1;
        std::uint32_t value = 0;
        for (int k = 3; k >= 0; --k)
            value = value << 8 | static_cast<unsigned char>(call[at + static_cast<std::size_t>(k)]);
        return static_cast<long>(static_cast<std::int32_t>(value));
    }
    std::istringstream numbers(call.substr(2, call.find("\r\n") - 2));
    long value = -1;
    for (int i = 0; i < 11; ++i)
        numbers >> value;
    return value;
}

class JpegJobs : public ::testing::Test {
protected:
    std::unique_ptr<job::Printed> Print(job::Job job, const std::string& settings)
    {
        job.settings = settings;
        auto printed = job::PrintThroughPlugin(job, state_.Folder().Path());
        EXPECT_FALSE(printed->result.aborted) << printed->result.abortReason;
        return printed;
    }
    fs::path Folder(const std::string& name) const { return state_.Folder().Path() / name; }

    job::StateFolder state_;
};

struct Case {
    const char* name;
    bool binary;
    host::ImageCall call;
};

class EveryImageForm : public JpegJobs, public ::testing::WithParamInterface<Case> {};

TEST_P(EveryImageForm, RendersAsWithoutJpegAndKeepsWhatJpegDoesNotShrink)
{
    const Case& c = GetParam();
    job::Job job;
    job.definition = c.binary ? BinaryDefinition(state_.Folder().Path())
                              : job::DefinitionWithWorkflowType("family-8432-basic", state_.Folder().Path(), 1);
    host::ImageDocument::Layout layout;
    layout.call = c.call;
    const std::vector<Picture>& pictures = kPictures;
    job.document = std::make_shared<host::ImageDocument>(u"Images", pictures, layout);
    const auto off = Print(job, kJpegOff);
    const auto on = Print(job, kJpegOn);
    const int pageCount = static_cast<int>(pictures.size());
    EXPECT_PRINTS(off->stream, pageCount);
    EXPECT_PRINTS(on->stream, pageCount);

    const std::vector<std::string> plainPages = Pages(off->stream);
    const std::vector<std::string> encodedPages = Pages(on->stream);
    ASSERT_EQ(plainPages.size(), pictures.size());
    ASSERT_EQ(encodedPages.size(), pictures.size());
    // The data source the core chose: run-length data for the banded pictures and the checker,
    // raw (hexadecimal in the text protocol) for the others; a PNG's own data.
    const auto expectedSource = [&](Picture picture) {
        const bool packed =
            picture == Picture::BandedGrey || picture == Picture::BandedColour || picture == Picture::Monochrome;
        if (picture == Picture::PngColour)
            return c.binary ? 0L : 3L;
        return c.binary ? (packed ? 2L : 0L) : (packed ? 3L : 1L);
    };
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Picture picture = pictures[i];
        const std::string what = host::PictureName(picture);
        const std::string call = ImageCallOf(plainPages[i], c.binary);
        ASSERT_FALSE(call.empty()) << what;
        EXPECT_EQ(SourceOf(call, c.binary), expectedSource(picture)) << what;
        if (Rewritten(picture)) {
            EXPECT_NE(encodedPages[i].find("beginjpeg "), std::string::npos) << what;
            EXPECT_NE(encodedPages[i].find(kReplacementProcset), std::string::npos) << what;
            EXPECT_TRUE(ImageCallOf(encodedPages[i], c.binary).empty()) << what;
        } else {
            EXPECT_EQ(encodedPages[i].find("beginjpeg "), std::string::npos) << what;
            EXPECT_NE(encodedPages[i].find(call), std::string::npos) << what << " is not sent as the core wrote it";
        }
    }
    const std::vector<Raster> plain = Render(off->stream, Folder("off"));
    const std::vector<Raster> encoded = Render(on->stream, Folder("on"));
    ExpectAlike(plain, encoded, c.name);
    if (c.call != host::ImageCall::CopyBits) {
        // Each source drawn the right way up: the PNG as the same pixels drawn from the core's own
        // data, in the image's area (four by three inches, an inch from the left and two from the
        // top, at 72 dpi); the checker's top left block white (its bits set), the one right of it
        // and the bottom left one black.
        const auto at = [&](Picture picture) {
            return static_cast<std::size_t>(std::find(pictures.begin(), pictures.end(), picture) - pictures.begin());
        };
        const Difference png =
            CompareArea(plain[at(Picture::SmoothColour)], plain[at(Picture::PngColour)], 72, 144, 360, 360);
        EXPECT_LE(png.largest, kPixelTolerance) << "mean " << png.mean;
        EXPECT_LT(png.mean, kMeanTolerance) << "largest " << png.largest;
        const Raster& checker = plain[at(Picture::Monochrome)];
        EXPECT_EQ(Level(checker, 75, 147), 255);
        EXPECT_EQ(Level(checker, 82, 147), 0);
        EXPECT_EQ(Level(checker, 75, 356), 0);
    }
    // The images left alone are drawn from the core's own data; the smooth ones from JPEG data,
    // which is close but not the same (the banded ones' flat blocks JPEG may keep exactly).
    ASSERT_EQ(plain.size(), pictures.size());
    ASSERT_EQ(encoded.size(), pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const int largest = Compare(plain[i], encoded[i]).largest;
        if (!Rewritten(pictures[i])) {
            EXPECT_EQ(largest, 0) << host::PictureName(pictures[i]);
        } else if (pictures[i] == Picture::SmoothGrey || pictures[i] == Picture::SmoothColour) {
            EXPECT_GT(largest, 0) << host::PictureName(pictures[i]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, EveryImageForm,
                         ::testing::Values(Case{"TextStretchBlt", false, host::ImageCall::StretchBlt},
                                           Case{"TextCopyBits", false, host::ImageCall::CopyBits},
                                           Case{"BinaryStretchBltROP", true, host::ImageCall::StretchBltROP}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JpegJobs, ADivertedJobEndsWithTheCapturesCtrlDWithheldFromTheSpoolFile)
{
    // The spooling workflow with no usable port spools the job to a file first; with the capture on,
    // its end of document writes the closing Ctrl-D, which finishes the file and stays out of it.
    job::Job job;
    job.definition = job::DefinitionWithWorkflowType("family-8432-basic", state_.Folder().Path(), 2);
    job.start.clientParameters = u"S3=printer";
    job.document =
        std::make_shared<host::ImageDocument>(u"Images", std::vector<Picture>{Picture::SmoothColour, Picture::Icon});
    const auto on = Print(job, kJpegOn);
    ASSERT_TRUE(on->result.diverted);
    EXPECT_EQ(on->stream.find('\x04'), std::string::npos);
    const std::size_t trailer = on->stream.rfind("%%Trailer\r\n");
    ASSERT_NE(trailer, std::string::npos);
    EXPECT_NE(on->stream.find("%%EOF\r\n", trailer), std::string::npos);
    EXPECT_NE(on->stream.find("beginjpeg "), std::string::npos);
    EXPECT_PRINTS(on->stream, 2);
    const auto off = Print(job, kJpegOff);
    ASSERT_TRUE(off->result.diverted);
    ExpectAlike(Render(off->stream, Folder("off")), Render(on->stream, Folder("on")), "diverted");
}

// The document's settings in the device context's current DEVMODE replaced by the text's.
std::vector<std::uint8_t> WithSettings(const host::DeviceContext& dc, const std::string& settings)
{
    std::vector<std::uint8_t> devmode = dc.Devmode();
    host::JobSettings::Write(reinterpret_cast<DEVMODEW*>(devmode.data()), devmode.size(),
                             host::JobSettings::Parse(settings, "reset settings"));
    return devmode;
}

TEST_F(JpegJobs, ResetDcInTheDocumentTurnsTheCaptureOnOrOffFromTheNextPage)
{
    job::Job job;
    job.definition = job::DefinitionWithWorkflowType("family-8432-basic", state_.Folder().Path(), 1);
    job.document = std::make_shared<host::ImageDocument>(
        u"Images", std::vector<Picture>{Picture::SmoothColour, Picture::SmoothGrey, Picture::SmoothColour});
    const auto plain = Print(job, kJpegOff);
    const std::vector<Raster> plainPages = Render(plain->stream, Folder("plain"));
    for (const bool startOn : {true, false}) {
        const std::string what = startOn ? "on, then off" : "off, then on";
        job.beforePage = [startOn](host::DeviceContext& dc, int page) {
            if (page == 2)
                dc.ResetDC(WithSettings(dc, startOn ? kJpegOff : kJpegOn));
        };
        const auto printed = Print(job, startOn ? kJpegOn : kJpegOff);
        EXPECT_PRINTS(printed->stream, 3) << what;
        const std::vector<std::string> pages = Pages(printed->stream);
        ASSERT_EQ(pages.size(), 3u) << what;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const bool rewritten = (i == 0) == startOn;
            EXPECT_EQ(pages[i].find("beginjpeg ") != std::string::npos, rewritten) << what << ", page " << i + 1;
            EXPECT_EQ(ImageCallOf(pages[i], false).empty(), rewritten) << what << ", page " << i + 1;
        }
        ExpectAlike(plainPages, Render(printed->stream, Folder("reset")), what);
    }
}

TEST_F(JpegJobs, TwoDocumentsOnOneDeviceContextAreEachRewritten)
{
    job::Job job;
    job.definition = job::DefinitionWithWorkflowType("family-8432-basic", state_.Folder().Path(), 1);
    job.document = std::make_shared<host::ImageDocument>(
        u"Images", std::vector<Picture>{Picture::SmoothColour, Picture::BandedGrey});
    const auto plain = Print(job, kJpegOff);
    const std::vector<Raster> plainPages = Render(plain->stream, Folder("plain"));
    job.settings = kJpegOn;
    const auto documents = job::PrintDocumentsThroughPlugin(job, state_.Folder().Path(), 2);
    ASSERT_EQ(documents.size(), 2u);
    for (std::size_t d = 0; d < documents.size(); ++d) {
        const std::string what = "document " + std::to_string(d + 1);
        ASSERT_FALSE(documents[d]->result.aborted) << what << ": " << documents[d]->result.abortReason;
        EXPECT_PRINTS(documents[d]->stream, 2) << what;
        for (const std::string& page : Pages(documents[d]->stream)) {
            EXPECT_NE(page.find("beginjpeg "), std::string::npos) << what;
            EXPECT_NE(page.find(kReplacementProcset), std::string::npos) << what;
        }
        ExpectAlike(plainPages, Render(documents[d]->stream, Folder("document")), what);
    }
}

}  // namespace
