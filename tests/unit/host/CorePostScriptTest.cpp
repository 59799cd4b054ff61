// The simulated core's own PostScript pieces, its page geometry and the documents it prints.
#include "TestFiles.h"
#include "TestPrinter.h"

#include "host/CoreDevmode.h"
#include "host/CorePostScript.h"
#include "host/Document.h"
#include "host/Paper.h"
#include "host/PluginModule.h"

#include "platform/DevMode.h"
#include "t2util/LittleEndian.h"

#include "printer/Printer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <variant>

namespace {

using namespace host;

TEST(CorePostScript, OutsideTextIsWrittenSafely)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::string string;  // as a PostScript string
        std::string dsc;     // on a DSC comment line
    } cases[] = {
        {"plain", u"Report 2024", "(Report 2024)", "Report 2024"},
        {"the three escaped characters", u"a (b) \\c", "(a \\(b\\) \\\\c)", "a (b) \\c"},
        {"an unbalanced parenthesis", u"Smiley :)", "(Smiley :\\))", "Smiley :)"},
        {"a line break that would start a comment", u"x\r\n%%EOF", "(x\\015\\012%%EOF)", "x??%%EOF"},
        {"Latin-1 as octal", u"Gr\u00FC\u00DFe", "(Gr\\374\\337e)", "Gr??e"},
        {"beyond Latin-1", u"20 \u20AC", "(20 ?)", "20 ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(coreps::String(c.text), c.string);
        EXPECT_EQ(coreps::DscText(c.text), c.dsc);
    }
    EXPECT_EQ(coreps::DscText(std::u16string(300, u'x')).size(), 200u);
}

TEST(CorePostScript, NumbersDoNotFollowTheLocale)
{
    const char* before = std::setlocale(LC_ALL, nullptr);
    const std::string saved = before != nullptr ? before : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no de_DE.UTF-8 locale (scripts/install-deps makes it)";
    EXPECT_EQ(coreps::Number(30 / 255.0), "0.1176");
    EXPECT_EQ(coreps::Number(2.0), "2");
    EXPECT_EQ(coreps::ColourOf({255, 0, 128}), "1 0 0.502 setrgbcolor\r\n");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(CorePostScript, ThePageSpacePutsTheTopLeftCornerAtTheOriginInEachOrientation)
{
    // A mark at the page's top left corner (as drawn), in device pixels, must land where that corner
    // lies on the paper.
    struct Case {
        const char* name;
        Orientation orientation;
        double left, top;  // the mark on the portrait paper, in points
    } cases[] = {
        {"portrait", Orientation::Portrait, 0, 792},
        {"landscape: turned a quarter anticlockwise", Orientation::Landscape, 0, 0},
        {"rotated landscape: turned a quarter clockwise", Orientation::RotatedLandscape, 612, 792},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageGeometry page;
        page.orientation = c.orientation;
        const std::string job = "%!PS\n" + coreps::PageCoordinates(page) + "0 0 60 60 rectfill showpage\n";
        printer::RunOptions options;
        options.device = "bbox";
        const printer::RunResult run = printer::RunStream(job, options);
        ASSERT_TRUE(run.Clean()) << run.Describe();
        ASSERT_EQ(run.boxes.size(), 1u);
        // 60 pixels at 600 dpi are 7.2 points.
        const printer::Box& box = run.boxes[0];
        EXPECT_NEAR(std::min(box.left, box.right), c.left == 0 ? 0 : c.left - 7.2, 0.5);
        EXPECT_NEAR(c.top == 0 ? box.bottom : box.top, c.top, 0.5);
    }
}

TEST(CorePostScript, AnImageCallHasFifteenArgumentsAndTheRowsFromTheBottom)
{
    Bitmap bitmap = Bitmap::Blank(BMF_8BPP, 2, 2);
    bitmap.bits[0] = 0xAA;                    // top left
    bitmap.bits[bitmap.Stride()] = 0x55;      // bottom left
    SURFOBJ source{};
    source.sizlBitmap = {2, 2};
    source.pvScan0 = bitmap.bits.data();
    source.lDelta = bitmap.Stride();
    source.iBitmapFormat = BMF_8BPP;
    const std::string call = coreps::Image(source, nullptr, RECTL{10, 20, 30, 60});
    EXPECT_EQ(call, ": 2 2 8 0 10 60 20 -40 0 0 1 0 0 0\r\ndoNimage\r\n5500AA00 Z\r\n;\r\n");
    source.iBitmapFormat = BMF_4BPP;
    EXPECT_EQ(coreps::Image(source, nullptr, RECTL{10, 20, 30, 60}), "");
    // A PNG source is passed on only as a PNG file.
    source.iBitmapFormat = BMF_PNG;
    source.pvBits = bitmap.bits.data();
    source.cjBits = static_cast<ULONG>(bitmap.bits.size());
    EXPECT_THROW(coreps::Image(source, nullptr, RECTL{10, 20, 30, 60}), HostError);
}

class Geometry : public ::testing::Test {
protected:
    std::vector<std::uint8_t> Devmode() { return CoreDevmode(CoreDevmode::PostScriptCoreFeatures()).NewDevmode(u"Office"); }
    void Set(std::vector<std::uint8_t>& dm, std::size_t offset, int value)
    {
        LittleEndian::WriteU16(dm.data(), dm.size(), offset, static_cast<std::uint16_t>(value));
    }
    testfiles::TestPrinter printer_;
};

TEST_F(Geometry, ThePaperComesFromTheSpoolersFormsOrTheDevmodesOwnSize)
{
    std::vector<std::uint8_t> dm = Devmode();
    PageGeometry page = GeometryOf(dm.data(), dm.size(), printer_.Handle());
    EXPECT_EQ(page.paperName, "Letter");
    EXPECT_EQ(page.PixelWidth(), 5100);

    Set(dm, DevModeOffset::PaperSize, 9);  // A4
    Set(dm, DevModeOffset::Orientation, 2);
    Set(dm, DevModeOffset::PrintQuality, 300);
    Set(dm, DevModeOffset::YResolution, 300);
    page = GeometryOf(dm.data(), dm.size(), printer_.Handle());
    EXPECT_EQ(page.paperName, "A4");
    EXPECT_EQ(page.paperWidth, 595);
    EXPECT_EQ(page.paperLength, 842);
    EXPECT_EQ(page.orientation, Orientation::Landscape);
    EXPECT_EQ(page.PageWidth(), 842);
    EXPECT_EQ(page.PixelLength(), 595 * 300 / 72);

    // The rotated-landscape bit of the core's part turns the other way.
    dm[DevModeOffset::End + 5] |= 0x2;
    EXPECT_EQ(GeometryOf(dm.data(), dm.size(), printer_.Handle()).orientation, Orientation::RotatedLandscape);

    // A size of its own, in tenths of a millimetre.
    const DWORD fields = LittleEndian::ReadU32(dm.data(), dm.size(), DevModeOffset::Fields);
    LittleEndian::WriteU32(dm.data(), dm.size(), DevModeOffset::Fields, fields | DM_PAPERWIDTH | DM_PAPERLENGTH);
    Set(dm, DevModeOffset::PaperWidth, 1000);
    Set(dm, DevModeOffset::PaperLength, 2000);
    page = GeometryOf(dm.data(), dm.size(), printer_.Handle());
    EXPECT_EQ(page.paperName, "Custom");
    EXPECT_EQ(page.paperWidth, 283);
    EXPECT_EQ(page.paperLength, 567);
}

TEST_F(Geometry, AnUnknownPaperIsRefused)
{
    std::vector<std::uint8_t> dm = Devmode();
    Set(dm, DevModeOffset::PaperSize, 30000);
    try {
        GeometryOf(dm.data(), dm.size(), printer_.Handle());
        FAIL() << "no refusal";
    } catch (const HostError& e) {
        EXPECT_NE(std::string(e.what()).find("paper size 30000"), std::string::npos) << e.what();
    }
    EXPECT_THROW(GeometryOf(dm.data(), 100, printer_.Handle()), HostError);
}

int TextLines(const Page& page)
{
    int lines = 0;
    for (const DrawCall& call : page.calls)
        lines += std::holds_alternative<DrawText>(call) ? 1 : 0;
    return lines;
}

TEST(TextDocument, LinesFillPagesByThePagesLength)
{
    const PageGeometry letter;
    EXPECT_EQ(TextDocument::LinesPerPage(letter), 60);
    EXPECT_EQ(TextDocument::CharactersPerLine(letter), 90);
    std::string text;
    for (int i = 0; i < 130; ++i)
        text += "line " + std::to_string(i) + "\n";
    const TextDocument document(u"lines", text, "lines.txt");
    ASSERT_EQ(document.PageCount(letter), 3);
    EXPECT_EQ(TextLines(document.PageAt(0, letter)), 60);
    EXPECT_EQ(TextLines(document.PageAt(2, letter)), 10);

    PageGeometry landscape;
    landscape.orientation = Orientation::Landscape;
    EXPECT_EQ(TextDocument::LinesPerPage(landscape), 45);
    EXPECT_EQ(document.PageCount(landscape), 3);
}

TEST(TextDocument, LongLinesWrapTabsExpandAndFormFeedsStartPages)
{
    const PageGeometry letter;
    const TextDocument document(u"x", std::string(200, 'a') + "\n\tindented\fafter the feed\r\n", "x.txt");
    ASSERT_EQ(document.PageCount(letter), 2);
    const Page first = document.PageAt(0, letter);
    ASSERT_EQ(first.calls.size(), 4u);  // 90 + 90 + 20 characters, then the indented line
    EXPECT_EQ(std::get<DrawText>(first.calls[2]).run.text, std::u16string(20, u'a'));
    EXPECT_EQ(std::get<DrawText>(first.calls[3]).run.text, u"        indented");
    EXPECT_EQ(std::get<DrawText>(document.PageAt(1, letter).calls[0]).run.text, u"after the feed");
    // An empty text prints one empty page.
    const TextDocument empty(u"empty", "", "empty.txt");
    EXPECT_EQ(empty.PageCount(letter), 1);
    EXPECT_TRUE(empty.PageAt(0, letter).calls.empty());
}

TEST(TextDocument, WhatIsNotTextIsRefusedNamingTheLine)
{
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"not UTF-8", "fine\nLatin-1 caf\xE9\n", "notes.txt (line 2): not UTF-8 text"},
        {"a NUL byte", std::string("one\ntwo\0three\n", 14), "notes.txt (line 2): holds a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TextDocument(u"notes", c.text, "notes.txt");
            FAIL() << "no refusal";
        } catch (const InputError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

TEST(TextDocument, AFileIsReadAndNamedAfterItself)
{
    testfiles::TempFolder folder;
    const std::filesystem::path file = folder.Path() / "letter.txt";
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF" "Dear reader\n";
    const TextDocument document = TextDocument::FromFile(file.string());
    EXPECT_EQ(document.Name(), u"letter.txt");
    EXPECT_EQ(std::get<DrawText>(document.PageAt(0, PageGeometry()).calls[0]).run.text, u"Dear reader");
    EXPECT_THROW(TextDocument::FromFile((folder.Path() / "missing.txt").string()), InputError);
    EXPECT_THROW(TextDocument::FromFile(folder.String()), InputError);
}

}  // namespace

TEST(CorePostScript, APngSourceGoesOutAsItsOwnDataOrNotAtAll)
{
    const std::vector<std::uint8_t> pixels(4 * 3 * 3, 0x40);
    const Bitmap png = Bitmap::Png(4, 3, 3, pixels);
    const auto surface = [](const std::vector<std::uint8_t>& bytes, LONG width, LONG height) {
        SURFOBJ source{};
        source.sizlBitmap = {width, height};
        source.pvBits = const_cast<std::uint8_t*>(bytes.data());
        source.cjBits = static_cast<ULONG>(bytes.size());
        source.iBitmapFormat = BMF_PNG;
        return source;
    };
    const RECTL destination{10, 20, 50, 50};
    const std::string call = coreps::Image(surface(png.bits, 4, 3), nullptr, destination);
    EXPECT_EQ(call.rfind(": 4 3 24 0 10 50 40 -30 0 0 3 0 0 0\r\ndoPNGimage\r\n", 0), 0u) << call;
    EXPECT_EQ(call.substr(call.size() - 9), "~> Z\r\n;\r\n");

    std::vector<std::uint8_t> truncated(png.bits.begin(), png.bits.end() - 20);
    std::vector<std::uint8_t> sixteenBits = png.bits;
    sixteenBits[8 + 8 + 8] = 16;  // the header's bit depth
    const RECTL part{0, 0, 2, 2};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        LONG width;
        const RECTL* part;
    } cases[] = {
        {"a truncated file", truncated, 4, nullptr},
        {"16 bits a channel", sixteenBits, 4, nullptr},
        {"another size than the surface's", png.bits, 5, nullptr},
        {"a part of it", png.bits, 4, &part},
        {"no PNG", pixels, 4, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_THROW(coreps::Image(surface(c.bytes, c.width, 3), c.part, destination), HostError) << c.name;
}
