// The simulated core driver's job: the order of its calls into a plug-in, its own PostScript, the
// output path's knobs, the ResetDC and multi-document variants, a cancelled job, and the checks that
// fail a run on a wrong answer. The plug-in here is a fake that answers as the platform documents.
#include "FakePlugin.h"
#include "TestPrinter.h"

#include "host/CoreDevmode.h"
#include "host/DeviceContext.h"
#include "host/Document.h"
#include "host/DriverSession.h"
#include "host/PrintJob.h"
#include "host/Spooler.h"

#include "platform/DevMode.h"
#include "platform/Spooler.h"
#include "t2util/LittleEndian.h"

#include "printer/Expect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using host::DeviceContext;
using host::DeviceOptions;
using host::DriverSession;

std::vector<std::uint8_t> Devmode(SHORT paper = 1, SHORT orientation = 1)
{
    std::vector<std::uint8_t> devmode = host::CoreDevmode(host::CoreDevmode::PostScriptCoreFeatures()).NewDevmode(u"Office");
    LittleEndian::WriteU16(devmode.data(), devmode.size(), DevModeOffset::PaperSize, static_cast<std::uint16_t>(paper));
    LittleEndian::WriteU16(devmode.data(), devmode.size(), DevModeOffset::Orientation,
                           static_cast<std::uint16_t>(orientation));
    return devmode;
}

host::Page TextPage(const std::u16string& text)
{
    host::TextRun run;
    run.text = text;
    run.origin = {600, 600};
    run.size = 100;
    return host::Page{{host::DrawText{run}}};
}

// The fake's calls that are the core's calls into the plug-in, without the WritePrinter blocks.
std::vector<std::string> Sequence(const fake::FakePlugin& plugin)
{
    return plugin.calls;
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class CoreJob : public ::testing::Test {
protected:
    // A session over a fake plug-in with the behaviour; it stays valid for the test.
    DriverSession& WithFake(fake::Behaviour behaviour = {})
    {
        plugin_ = new fake::FakePlugin(std::move(behaviour));
        session_ = std::make_unique<DriverSession>(plugin_, trace_);
        session_->SetUp();
        return *session_;
    }
    DriverSession& Bare()
    {
        session_ = std::make_unique<DriverSession>(DriverSession::NoPlugin{}, trace_);
        return *session_;
    }
    std::unique_ptr<DeviceContext> Dc(DriverSession& session, DeviceOptions options = {},
                                      std::vector<std::uint8_t> devmode = Devmode())
    {
        return std::make_unique<DeviceContext>(session, u"Office", std::move(devmode), options);
    }
    std::string Stream(DWORD job) { return host::spooler::ReadData(job); }

    testfiles::TestPrinter printer_;
    host::Trace trace_;
    fake::FakePlugin* plugin_ = nullptr;  // owned by the session
    std::unique_ptr<DriverSession> session_;
};

TEST_F(CoreJob, TheBareCoreWritesMinimalDscThatPrints)
{
    auto dc = Dc(Bare());
    const host::JobResult job = host::PlayDocument(*dc, host::SampleDocument(3));
    dc->Close();
    ASSERT_FALSE(job.aborted) << job.abortReason;
    EXPECT_EQ(job.pages, 3);
    const std::string stream = Stream(job.jobId);
    EXPECT_EQ(job.bytes, stream.size());
    EXPECT_EQ(stream.rfind("%!PS-Adobe-3.0\r\n", 0), 0u);
    for (const char* line : {"%%BoundingBox: 0 0 612 792\r\n", "%%Pages: (atend)\r\n", "%%Orientation: Portrait\r\n",
                             "%%EndComments\r\n", "%%BeginProlog\r\n", "%%EndSetup\r\n", "%%Page: 3 3\r\n",
                             "%%Trailer\r\n%%Pages: 3\r\n", "%%EOF\r\n"})
        EXPECT_NE(stream.find(line), std::string::npos) << line;
    EXPECT_EQ(Count(stream, "showpage\r\n"), 3u);
    EXPECT_PRINTS(stream, 3);
    EXPECT_FALSE(job.diverted);
}

TEST_F(CoreJob, TheBareCoresPagesCanBeTakenOutByTheirDscComments)
{
    auto dc = Dc(Bare());
    const host::JobResult job = host::PlayDocument(*dc, host::SampleDocument(3));
    const std::string file = host::spooler::DataFile(job.jobId);
    std::string selected;
    FILE* pipe = popen(("psselect -q -p2 '" + file + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        selected.append(buffer, got);
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_NE(selected.find("(Sample page 2 of 3) show"), std::string::npos);
    EXPECT_EQ(selected.find("(Sample page 1 of 3) show"), std::string::npos);
    EXPECT_PRINTS(selected, 1);
}

TEST_F(CoreJob, ImagesAreCalledAsTheCoresImageProcedureIsCalled)
{
    host::Bitmap bitmap = host::Bitmap::Blank(BMF_24BPP, 3, 2);
    // Blue, green, red of each pixel, every byte another (so that the core sends them uncompressed).
    for (std::size_t i = 0; i < bitmap.bits.size(); ++i)
        bitmap.bits[i] = static_cast<std::uint8_t>(i + 1);
    host::DrawImage image{bitmap, RECTL{100, 200, 400, 400}, host::ImageCall::StretchBlt};
    auto dc = Dc(Bare());
    const host::JobResult job =
        host::PlayDocument(*dc, host::PageListDocument(u"Image", {host::Page{{image}}}));
    const std::string stream = Stream(job.jobId);
    const std::size_t call = stream.find(": 3 2 24 ");
    ASSERT_NE(call, std::string::npos);
    const std::string line = stream.substr(call, stream.find("\r\n", call) - call);
    EXPECT_EQ(line, ": 3 2 24 0 100 400 300 -200 0 0 1 0 0 0");
    // The bottom row first, in RGB.
    const std::string data = "\r\ndoNimage\r\n0F0E0D121110151413030201060504090807 Z\r\n;\r\n";
    EXPECT_EQ(stream.substr(call + line.size(), data.size()), data);
    EXPECT_PRINTS(stream, 1);
}

TEST_F(CoreJob, APageSizePngSourceIsReadToItsEndAndThePageGoesOn)
{
    host::Page page;
    page.calls.push_back(host::DrawImage{host::PictureBitmap(host::Picture::PngColour, 1200, 900),
                                         RECTL{600, 600, 4200, 3300}, host::ImageCall::StretchBlt});
    page.calls.push_back(host::DrawText{host::TextRun{u"After the image", {600, 3600}, 100}});
    auto dc = Dc(Bare());
    const host::JobResult job = host::PlayDocument(*dc, host::PageListDocument(u"PNG", {page}));
    const std::string stream = Stream(job.jobId);
    EXPECT_NE(stream.find(": 1200 900 24 0 600 3300 3600 -2700 0 0 3 0 0 0\r\ndoPNGimage\r\n"), std::string::npos);
    EXPECT_NE(stream.find("(After the image) show"), std::string::npos);
    EXPECT_PRINTS(stream, 1);
}

TEST_F(CoreJob, EveryImageCallReachesTheCoreThroughItsHook)
{
    host::Bitmap mask = host::Bitmap::Blank(BMF_1BPP, 10, 4);
    mask.bits[0] = 0xF0;
    host::Bitmap grey = host::Bitmap::Blank(BMF_8BPP, 4, 4);
    grey.bits.assign(grey.bits.size(), 0x80);
    host::Page page;
    page.calls.push_back(host::DrawImage{mask, RECTL{100, 100, 0, 0}, host::ImageCall::CopyBits});
    page.calls.push_back(host::DrawImage{grey, RECTL{200, 200, 0, 0}, host::ImageCall::BitBlt});
    page.calls.push_back(host::DrawImage{grey, RECTL{300, 300, 700, 700}, host::ImageCall::StretchBltROP});
    page.calls.push_back(host::DrawRectangle{RECTL{800, 800, 1000, 900}, {0, 128, 0}});
    auto dc = Dc(WithFake());
    const host::JobResult job = host::PlayDocument(*dc, host::PageListDocument(u"Images", {page}));
    for (const char* hook : {"OEMCopyBits", "OEMBitBlt", "OEMStretchBltROP"})
        EXPECT_EQ(std::count(plugin_->calls.begin(), plugin_->calls.end(), hook), hook == std::string("OEMBitBlt") ? 2 : 1)
            << hook;
    const std::string stream = Stream(job.jobId);
    EXPECT_NE(stream.find(": 10 4 8 0 100 104 10 -4 0 0 3 0 0 0 <000000FFFFFF>\r\ndoclutimage\r\n"), std::string::npos);
    EXPECT_NE(stream.find(": 4 4 8 0 200 204 4 -4 "), std::string::npos);
    EXPECT_NE(stream.find("800 800 200 100 rf\r\n"), std::string::npos);
    EXPECT_PRINTS(stream, 1);
}

TEST_F(CoreJob, CommandRunsAtEveryInjectionPointInTheCoresOrder)
{
    DriverSession& session = WithFake();
    auto dc = Dc(session);
    host::PlayDocument(*dc, host::PageListDocument(u"One", {TextPage(u"Hello")}));
    dc->Close();
    const std::vector<std::string> expected = {
        "WritePrinter probe", "EnablePDEV", "OEMStartDoc 1", "OEMStartPage",
        // The document header at the first page.
        "Command 1", "Command 2", "Command 9", "Command 3", "Command 7", "Command 8", "Command 10", "Command 5",
        "Command 6", "Command 11", "Command 12", "Command 13", "Command 14", "Command 15", "Command 16",
        "Command 17",
        // The page header.
        "Command 100", "Command 106", "Command 107", "Command 101", "Command 200", "Command 102", "OEMTextOut",
        "OEMSendPage", "Command 105", "Command 201", "Command 103", "OEMEndDoc 0", "Command 18", "Command 4",
        "Command 5", "Command 6", "Command 21", "Command 19", "Command 20", "DisablePDEV"};
    EXPECT_EQ(Sequence(*plugin_), expected);

    // The trace holds the same calls with what each answered.
    const auto& calls = trace_.Calls();
    const auto beginStream = std::find_if(calls.begin(), calls.end(), [](const host::TraceCall& call) {
        return call.call == "Command(PSINJECT_BEGINSTREAM)";
    });
    ASSERT_NE(beginStream, calls.end());
    EXPECT_EQ(beginStream->result, S_OK);
    EXPECT_EQ(beginStream->word, 50u);
    const auto startPage = std::find_if(calls.begin(), calls.end(),
                                        [](const host::TraceCall& call) { return call.call == "OEMStartPage"; });
    ASSERT_NE(startPage, calls.end());
    EXPECT_LT(startPage, beginStream);
    EXPECT_EQ(startPage->result, TRUE);
    EXPECT_TRUE(startPage->isBool);
}

TEST_F(CoreJob, AtAReplacingPointTheCoreOmitsItsOwnCommentWhenTheWordIsZero)
{
    fake::Behaviour behaviour;
    behaviour.inject[PSINJECT_ORIENTATION] = "%%Orientation: Landscape\r\n";
    behaviour.handled = {PSINJECT_PAGENUMBER, PSINJECT_PAGES};
    behaviour.inject[PSINJECT_COMMENTS] = "%%TLV comment\r\n";
    auto dc = Dc(WithFake(behaviour));
    const host::JobResult job = host::PlayDocument(*dc, host::PageListDocument(u"One", {TextPage(u"Hello")}));
    const std::string stream = Stream(job.jobId);
    EXPECT_EQ(stream.find("%%Orientation: Portrait"), std::string::npos);
    EXPECT_NE(stream.find("%%PageOrder: Ascend\r\n%%Orientation: Landscape\r\n%%DocumentProcessColors"),
              std::string::npos);
    EXPECT_EQ(stream.find("%%Page: 1 1"), std::string::npos);
    EXPECT_EQ(stream.find("%%Pages: 1"), std::string::npos);
    // A point that only inserts keeps the core's own lines around it.
    EXPECT_NE(stream.find("%%LanguageLevel: 2\r\n%%TLV comment\r\n%%EndComments\r\n"), std::string::npos);
}

TEST_F(CoreJob, PassThroughDeliversEveryWriteAtOnceFromInsideCommand)
{
    fake::Behaviour behaviour;
    behaviour.inject[PSINJECT_BEGINSETUP] = "%% set-up of the plug-in\r\n";
    auto dc = Dc(WithFake(behaviour));
    host::PlayDocument(*dc, host::PageListDocument(u"One", {TextPage(u"Hello")}));
    // The injected text is a block of its own, right after the core's "%%BeginSetup" block.
    const auto found = std::find(plugin_->blocks.begin(), plugin_->blocks.end(), "%% set-up of the plug-in\r\n");
    ASSERT_NE(found, plugin_->blocks.end());
    EXPECT_EQ(*(found - 1), "%%BeginSetup\r\n");
}

TEST_F(CoreJob, BufferedOutputGivesTheSameStreamInBlocksOfTheSize)
{
    std::string streams[2];
    std::vector<std::string> blocks;
    for (int buffered = 0; buffered < 2; ++buffered) {
        fake::Behaviour behaviour;
        behaviour.inject[PSINJECT_ENDSETUP] = "%% end of set-up\r\n";
        DeviceOptions options;
        options.outputBlock = buffered ? 700 : 0;
        auto dc = Dc(WithFake(behaviour), options);
        const host::JobResult job = host::PlayDocument(*dc, host::SampleDocument(2));
        streams[buffered] = Stream(job.jobId);
        blocks = plugin_->blocks;
        dc->Close();
        session_->TearDown();
    }
    EXPECT_EQ(streams[0], streams[1]);
    ASSERT_GT(blocks.size(), 2u);
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i)
        EXPECT_EQ(blocks[i].size(), 700u) << "block " << i;
    EXPECT_LE(blocks.back().size(), 700u);
}

TEST_F(CoreJob, AJobThePluginHoldsToItsEndIsReportedDiverted)
{
    fake::Behaviour behaviour;
    behaviour.divert = true;
    auto dc = Dc(WithFake(behaviour));
    const host::JobResult job = host::PlayDocument(*dc, host::SampleDocument(2));
    EXPECT_TRUE(job.diverted);
    const std::string stream = Stream(job.jobId);
    EXPECT_EQ(stream.find('\x04'), std::string::npos);
    EXPECT_PRINTS(stream, 2);
}

TEST_F(CoreJob, AJobCancelledInTheQueueIsAbortedAndTheSpoolerDropsIt)
{
    auto dc = Dc(WithFake());
    const host::JobResult job = host::PlayDocument(*dc, host::SampleDocument(3), {}, [&](int page) {
        if (page == 2)
            dc->CancelJob();
    });
    EXPECT_TRUE(job.aborted);
    EXPECT_NE(job.abortReason.find("WritePrinter"), std::string::npos) << job.abortReason;
    EXPECT_EQ(job.pages, 2);
    EXPECT_FALSE(host::spooler::Job(dc->Printer(), job.jobId).has_value());
    EXPECT_EQ(plugin_->calls.back(), "OEMEndDoc 1");  // ED_ABORTDOC
}

TEST_F(CoreJob, AJobWhoseOutputThePluginRefusesIsAborted)
{
    // The client sets the cancel property mid-job; the plug-in then refuses every block.
    auto dc = Dc(WithFake());
    const host::JobResult job = host::PlayDocument(*dc, host::SampleDocument(3), {}, [&](int page) {
        if (page == 3)
            dc->SetProperty(4, 1);
    });
    EXPECT_TRUE(job.aborted);
    EXPECT_EQ(job.pages, 3);
    EXPECT_FALSE(host::spooler::Job(dc->Printer(), job.jobId).has_value());
}

TEST_F(CoreJob, ResetDcDuringADocumentMovesToANewPdevWithoutANewHeader)
{
    DriverSession& session = WithFake();
    auto dc = Dc(session);
    const host::JobResult job = host::PlayDocument(*dc, host::SampleDocument(3), {}, [&](int page) {
        if (page == 2)
            dc->ResetDC(Devmode(9, 2));  // A4, landscape
    });
    dc->Close();
    ASSERT_FALSE(job.aborted) << job.abortReason;
    const std::vector<std::string>& calls = plugin_->calls;
    const auto reset = std::find(calls.begin(), calls.end(), "ResetPDEV");
    ASSERT_NE(reset, calls.end());
    // The platform's order: the new PDEV first, then the reset, the old one's end, StartDoc with job 0.
    EXPECT_EQ(*(reset - 1), "EnablePDEV");
    EXPECT_EQ(*(reset + 1), "DisablePDEV");
    EXPECT_EQ(*(reset + 2), "OEMStartDoc 0");
    EXPECT_EQ(*(reset + 3), "OEMStartPage");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Command 1"), 1);
    EXPECT_EQ(plugin_->livePdevs, 0);

    const std::string stream = Stream(job.jobId);
    EXPECT_EQ(Count(stream, "%!PS-Adobe-3.0"), 1u);
    EXPECT_NE(stream.find("%%Page: 2 2\r\n"), std::string::npos);
    // The new paper is set at the next page, before its save.
    const std::size_t page2 = stream.find("%%Page: 2 2");
    EXPECT_NE(stream.find("<</PageSize [595 842]", page2), std::string::npos);
    EXPECT_NE(stream.find("90 rotate", page2), std::string::npos);
    EXPECT_PRINTS(stream, 3);
}

TEST_F(CoreJob, ResetDcBetweenDocumentsAndAfterTheLastPage)
{
    DriverSession& session = WithFake();
    auto dc = Dc(session);
    const host::JobResult first = host::PlayDocument(*dc, host::SampleDocument(1));
    dc->ResetDC(Devmode());
    const std::size_t betweenStart = plugin_->calls.size();

    // After the last page: ResetDC, then StartDoc with job id 0, then EndDoc with no page between.
    dc->StartDoc({u"Second", u"", 0});
    dc->StartPage();
    dc->EndPage();
    dc->ResetDC(Devmode());
    dc->EndDoc();
    const std::vector<std::string>& calls = plugin_->calls;
    const auto reset = std::find(calls.rbegin(), calls.rend(), "ResetPDEV").base() - 1;
    const std::vector<std::string> around(reset - 1, reset + 4);
    EXPECT_EQ(around, (std::vector<std::string>{"EnablePDEV", "ResetPDEV", "DisablePDEV", "OEMStartDoc 0",
                                                "OEMEndDoc 0"}));
    // Between the documents no StartDoc follows the reset.
    EXPECT_EQ(plugin_->calls[betweenStart - 1], "DisablePDEV");
    EXPECT_EQ(plugin_->calls[betweenStart], "OEMStartDoc " + std::to_string(first.jobId + 1));
    EXPECT_PRINTS(Stream(first.jobId), 1);
    EXPECT_PRINTS(Stream(dc->JobId()), 1);
}

TEST_F(CoreJob, TwoDocumentsOnOneDeviceContextAreTwoSpoolerJobs)
{
    auto dc = Dc(WithFake());
    const host::JobResult first = host::PlayDocument(*dc, host::SampleDocument(2, u"First"));
    const host::JobResult second = host::PlayDocument(*dc, host::SampleDocument(1, u"Second"));
    EXPECT_NE(first.jobId, second.jobId);
    EXPECT_EQ(std::count(plugin_->calls.begin(), plugin_->calls.end(), "EnablePDEV"), 1);
    EXPECT_EQ(std::count(plugin_->calls.begin(), plugin_->calls.end(), "Command 1"), 2);
    EXPECT_NE(Stream(first.jobId).find("%%Title: First"), std::string::npos);
    EXPECT_NE(Stream(second.jobId).find("%%Title: Second"), std::string::npos);
    EXPECT_PRINTS(Stream(first.jobId), 2);
    EXPECT_PRINTS(Stream(second.jobId), 1);
}

TEST_F(CoreJob, TheHeaderCanComeAtStartDoc)
{
    DeviceOptions options;
    options.headerTiming = host::HeaderTiming::StartDoc;
    auto dc = Dc(WithFake(), options);
    host::PlayDocument(*dc, host::SampleDocument(1));
    const auto& calls = plugin_->calls;
    const auto start = std::find(calls.begin(), calls.end(), "OEMStartDoc 1");
    ASSERT_NE(start, calls.end());
    EXPECT_EQ(*(start + 1), "Command 1");
}

TEST_F(CoreJob, TheSpoolerKeepsTheJobsPagesAsTheContextCountsThem)
{
    // Application context (RAW): the pages are counted as they are spooled.
    fake::Behaviour raw;
    raw.raw = true;
    auto dc = Dc(WithFake(raw));
    EXPECT_TRUE(dc->Raw());
    std::optional<host::JobInformation> during;
    host::PlayDocument(*dc, host::SampleDocument(3, u"Counted"), {}, [&](int page) {
        if (page == 3)
            during = host::spooler::Job(dc->Printer(), dc->JobId());
    });
    ASSERT_TRUE(during);
    EXPECT_EQ(during->totalPages, 2u);
    EXPECT_EQ(during->pagesPrinted, 0u);
    dc->Close();
    session_->TearDown();

    // Spooler context: the page count is known at the start, and the pages printed grow.
    auto spooled = Dc(WithFake());
    EXPECT_FALSE(spooled->Raw());
    host::PlayDocument(*spooled, host::SampleDocument(3), {u"Counted", u"S42=note"}, [&](int page) {
        if (page == 3)
            during = host::spooler::Job(spooled->Printer(), spooled->JobId());
    });
    EXPECT_EQ(during->totalPages, 3u);
    EXPECT_EQ(during->pagesPrinted, 2u);
    EXPECT_EQ(during->parameters, u"S42=note");
}

TEST_F(CoreJob, ApplicationEscapesReachTheCore)
{
    auto dc = Dc(WithFake());
    std::vector<std::uint8_t> query(4);
    LittleEndian::WriteU32(query.data(), 4, 0, 4118);
    EXPECT_EQ(dc->Escape(8, query), 1u);  // QUERYESCSUPPORT for POSTSCRIPT_INJECTION
    const std::string text = "% injected by the application\r\n";
    std::vector<std::uint8_t> injection(8 + text.size());
    LittleEndian::WriteU32(injection.data(), injection.size(), 0, static_cast<std::uint32_t>(text.size()));
    LittleEndian::WriteU16(injection.data(), injection.size(), 4, PSINJECT_BEGINSETUP);
    std::copy(text.begin(), text.end(), injection.begin() + 8);
    EXPECT_EQ(dc->Escape(4118, injection), 1u);
    const host::JobResult job = host::PlayDocument(*dc, host::SampleDocument(1));
    EXPECT_NE(Stream(job.jobId).find("%%BeginSetup\r\n" + text), std::string::npos);
}

TEST_F(CoreJob, WrongAnswersFailTheRunNamingTheCall)
{
    struct Case {
        const char* name;
        fake::Behaviour behaviour;
        std::string message;
    } cases[] = {
        {"another signature", [] { fake::Behaviour b; b.signature = 0x41424344; return b; }(),
         "GetInfo(OEMGI_GETSIGNATURE) gave 0x41424344 'ABCD'"},
        {"a hook missing", [] { fake::Behaviour b; b.hooks = 17; return b; }(), "EnableDriver gave 17 hooks"},
        {"a probe that fails", [] { fake::Behaviour b; b.probe = E_FAIL; return b; }(),
         "WritePrinter(support probe) answered E_FAIL"},
        {"EnablePDEV failing", [] { fake::Behaviour b; b.enablePdev = E_FAIL; return b; }(),
         "EnablePDEV answered E_FAIL"},
        {"Command failing", [] { fake::Behaviour b; b.commandFails[PSINJECT_BEGINPROLOG] = E_FAIL; return b; }(),
         "Command(PSINJECT_BEGINPROLOG) answered E_FAIL with return word 29"},
        {"a return word of its own", [] { fake::Behaviour b; b.commandWord[PSINJECT_PSADOBE] = 7; return b; }(),
         "Command(PSINJECT_PSADOBE) answered S_OK with return word 7"},
        {"a hook that skips the core", [] { fake::Behaviour b; b.skipCoreStartPage = true; return b; }(),
         "OEMStartPage answered TRUE without calling the core driver's own function"},
        {"another STROBJ", [] { fake::Behaviour b; b.wrongSurfaceForText = true; return b; }(),
         "another STROBJ than GDI gave it"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DriverSession& session = WithFake(c.behaviour);
            auto dc = Dc(session);
            host::PlayDocument(*dc, host::PageListDocument(u"One", {TextPage(u"Hello")}));
            FAIL() << "no fault";
        } catch (const host::HostError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        session_.reset();
    }
}

TEST_F(CoreJob, WritingFromInsideWritePrinterAbortsTheJob)
{
    fake::Behaviour behaviour;
    behaviour.writeInsideWritePrinter = true;
    auto dc = Dc(WithFake(behaviour));
    const host::JobResult job = host::PlayDocument(*dc, host::SampleDocument(1));
    EXPECT_TRUE(job.aborted);
    EXPECT_NE(job.abortReason.find("from inside its WritePrinter"), std::string::npos) << job.abortReason;
}

TEST_F(CoreJob, ThePdevTheCoreHandsOverIsRealistic)
{
    auto dc = Dc(WithFake());
    EXPECT_EQ(dc->DevInfo().flGraphicsCaps, host::kCoreGraphicsCaps);
    EXPECT_EQ(dc->DevInfo().cFonts, 35u);
    EXPECT_EQ(dc->GdiInfo().ulLogPixelsX, 600u);
    EXPECT_EQ(dc->GdiInfo().szlPhysSize.cx, 5100);  // 8.5 inches at 600 dpi
    EXPECT_EQ(dc->GdiInfo().szlPhysSize.cy, 6600);
    DEVOBJ* devobj = dc->Devobj();
    EXPECT_EQ(devobj->dwSize, sizeof(DEVOBJ));
    EXPECT_EQ(devobj->hPrinter, dc->Printer());
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(devobj->pPublicDM), dc->Devmode().data());
    EXPECT_NE(devobj->pdevOEM, nullptr);
    EXPECT_TRUE(dc->WritesThroughPlugin());
}

}  // namespace
