// The document, page and drawing hooks and the write entry, with PDEVs enabled through
// RenPs::EnablePDEV and a core driver that records its calls: what each hook forwards, the counters,
// the closing byte and PJL end of job, the port test and the temporary spool file, driver collation,
// the per-job first-write decisions and the failures the hooks report.
#include "HookTestBed.h"

#include "encryption/PDLEncryption.h"
#include "renps/queue/InsertionQueue.h"

#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Time.h"
#include "t2util/DataModelIds.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

using namespace DataModelIds;

namespace {

const std::string kEndOfJob = std::string("\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X", 28);
const std::string kTrailer = "%%Trailer\r\n%%EOF\r\n";

class DdiHooksTest : public HookTestBed {
protected:
    // The core driver's end of document writes its trailer, as the PostScript core does.
    void CoreWritesTrailerAtEndDoc()
    {
        core_.onCall = [this](const std::string& call, SURFOBJ*) {
            if (call.rfind("EndDoc", 0) == 0) {
                DWORD written = 0;
                spool_.DrvWriteSpoolBuf(&pdevobj_, const_cast<char*>(kTrailer.data()),
                                        static_cast<DWORD>(kTrailer.size()), &written);
            }
        };
    }

    std::int32_t Dword(std::int32_t key)
    {
        std::int32_t value = -1;
        return Pdev().GetDwordProperty(key, value) ? value : -1;
    }
    CXString Text(std::int32_t key)
    {
        CXString text;
        Pdev().GetTextProperty(key, text);
        return text;
    }
};

TEST_F(DdiHooksTest, StartDocRecordsTheJobAndForwardsToTheCore)
{
    Start();
    std::u16string name = u"Quarterly report";
    core_.answer = FALSE;
    EXPECT_EQ(OEMStartDoc(&surface_, name.data(), 31), FALSE) << "the core's answer";
    EXPECT_EQ(core_.calls, std::vector<std::string>{"StartDoc Quarterly report 31"});
    EXPECT_EQ(Dword(PDEVPROP_JOB_ID), 31);
    EXPECT_EQ(Text(PDEVPROP_JOB_NAME), CXString(u"Quarterly report"));
    EXPECT_FALSE(Pdev().IsResetDc());
    EXPECT_TRUE(reports_.empty()) << reports_.front();
}

TEST_F(DdiHooksTest, StartDocWithoutAJobIdIsTheStartAfterAResetDc)
{
    Start();
    Pdev().SetTrailingBlankPages(2);
    EXPECT_EQ(OEMStartDoc(&surface_, nullptr, 0), TRUE);
    EXPECT_TRUE(Pdev().IsResetDc());
    EXPECT_FALSE(Pdev().HasProperty(PDEVPROP_JOB_ID));
    EXPECT_FALSE(Pdev().HasProperty(PDEVPROP_JOB_NAME));
    EXPECT_EQ(Pdev().GetTrailingBlankPages(), 0);
    EXPECT_EQ(core_.calls, std::vector<std::string>{"StartDoc  0"});
}

TEST_F(DdiHooksTest, AFailingStartDocStillCallsTheCore)
{
    Start();
    // A PDEVOBJ without a DEVMODE: the settings cannot be read.
    pdevobj_.pPublicDM = nullptr;
    std::u16string name = u"Doc";
    EXPECT_EQ(OEMStartDoc(&surface_, name.data(), 8), TRUE);
    pdevobj_.pPublicDM = Devmode();
    EXPECT_EQ(core_.calls, std::vector<std::string>{"StartDoc Doc 8"});
    EXPECT_EQ(Dword(PDEVPROP_JOB_ID), 8) << "what was stored stays";
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("OEMStartDoc"), std::string::npos) << reports_[0];
}

TEST_F(DdiHooksTest, EndDocClosesAJobTheSpoolerDoesNotFrameAfterTheCoresTrailer)
{
    struct Case {
        const char* name;
        bool resetDc;
        bool spoolToFile;  // property 5
        bool raw;
        bool ctrlDSent;     // property 9
        int booklet;        // property 8; -1: absent
        std::string after;  // what follows the core's trailer
    };
    const std::string ctrlD = "\x04";
    const Case cases[] = {
        {"document with a job id", false, true, true, false, -1, ""},
        {"ResetDC, diverted, raw", true, true, true, false, -1, ctrlD + kEndOfJob},
        {"ResetDC, diverted, raw, Ctrl-D already sent", true, true, true, true, -1, kEndOfJob},
        {"ResetDC, diverted, not raw", true, true, false, false, -1, kEndOfJob},
        {"ResetDC, not diverted, raw", true, false, true, false, -1, kEndOfJob},
        {"ResetDC, raw booklet, diverted", true, true, true, false, 1, ctrlD},
        {"ResetDC, raw booklet, not diverted", true, false, true, false, 1, ""},
        {"ResetDC, booklet mode 0 counts as off", true, false, true, false, 0, kEndOfJob},
        {"ResetDC, booklet, not raw", true, false, false, false, 1, kEndOfJob},
    };
    Start();
    CoreWritesTrailerAtEndDoc();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string name = u"Doc";
        OEMStartDoc(&surface_, c.resetDc ? nullptr : name.data(), c.resetDc ? 0 : 9);
        Pdev().SetRaw(c.raw);
        if (c.spoolToFile)
            Pdev().SetDwordProperty(PDEVPROP_SPOOL_TO_TEMP_FILE, 1);
        if (c.ctrlDSent)
            Pdev().SetDwordProperty(PDEVPROP_CTRL_D_SENT, 1);
        if (c.booklet >= 0)
            Pdev().SetDwordProperty(PDEVPROP_BOOKLET_MODE, c.booklet);
        Spooled();
        core_.calls.clear();
        EXPECT_EQ(OEMEndDoc(&surface_, 0), TRUE);
        EXPECT_EQ(core_.calls, std::vector<std::string>{"EndDoc 0"});
        EXPECT_EQ(Spooled(), kTrailer + c.after);
    }
    EXPECT_TRUE(reports_.empty()) << reports_.front();
}

TEST_F(DdiHooksTest, AFailingEndOfJobStillEndsTheDocumentAndCleansUp)
{
    Start();
    CoreWritesTrailerAtEndDoc();
    OEMStartDoc(&surface_, nullptr, 0);
    Pdev().SetDwordProperty(PDEVPROP_JOB_ID, 3);
    // Nothing to write the end of job with.
    Pdev().SetDriverInterface(nullptr);
    EXPECT_EQ(OEMEndDoc(&surface_, 0), TRUE);
    EXPECT_EQ(core_.calls, (std::vector<std::string>{"StartDoc  0", "EndDoc 0"}));
    EXPECT_FALSE(Pdev().HasProperty(PDEVPROP_JOB_ID)) << "the clean-up ran";
    EXPECT_FALSE(Pdev().IsResetDc());
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("OEMEndDoc"), std::string::npos) << reports_[0];
}

TEST_F(DdiHooksTest, AFailingAnnotationStillSendsThePage)
{
    Start();
    OEMStartDoc(&surface_, nullptr, 0);
    OEMStartPage(&surface_);
    // The annotation cannot read the page's settings.
    pdevobj_.pPublicDM = nullptr;
    EXPECT_EQ(OEMSendPage(&surface_), TRUE);
    pdevobj_.pPublicDM = Devmode();
    EXPECT_EQ(core_.calls.back(), "SendPage");
    EXPECT_EQ(Dword(PDEVPROP_LAST_PRINTED_PAGE), 0) << "stored before the failure";
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("OEMSendPage"), std::string::npos) << reports_[0];
}

TEST_F(DdiHooksTest, EndDocLeavesOnlyTheDevmodeForTheNextDocument)
{
    Start();
    std::u16string name = u"Doc";
    OEMStartDoc(&surface_, name.data(), 3);
    OEMStartPage(&surface_);
    for (std::int32_t key : {std::int32_t{PDEVPROP_SPOOL_TO_TEMP_FILE}, std::int32_t{PDEVPROP_CTRL_D_SENT},
                             std::int32_t{PDEVPROP_PASS_THROUGH}, std::int32_t{200}})
        Pdev().SetDwordProperty(key, 1);
    Pdev().SetProperty(PDEVPROP_DEVMODE_LIST_CACHE, ByteBuffer("list", 4));
    Pdev().GetInsertionQueue().BeginGeneration();
    Pdev().GetInsertionQueue().EndGeneration();
    Pdev().SetRaw(true);
    Pdev().SetResetDc(true);

    core_.answer = FALSE;
    EXPECT_EQ(OEMEndDoc(&surface_, 0), FALSE) << "the core's answer";
    XOemPdevPs& pdev = Pdev();
    EXPECT_EQ(pdev.GetPropertyMap().size(), 2u);
    ByteBuffer bytes;
    EXPECT_TRUE(pdev.GetProperty(PDEVPROP_PUBLIC_DEVMODE, bytes));
    EXPECT_EQ(bytes, ByteBuffer(devmode_.data(), devmode_.size()));
    EXPECT_TRUE(pdev.GetProperty(PDEVPROP_DEVMODE_LIST_CACHE, bytes));
    EXPECT_TRUE(bytes.empty());
    std::int32_t value = 0;
    for (std::int32_t key :
         {std::int32_t{PDEVPROP_JOB_ID}, std::int32_t{PDEVPROP_SPOOL_TO_TEMP_FILE}, std::int32_t{PDEVPROP_CTRL_D_SENT}})
        EXPECT_FALSE(pdev.GetDwordProperty(key, value)) << "key " << key;
    EXPECT_EQ(pdev.GetInsertionQueue().GetState(), InsertionQueue::NewJob);
    EXPECT_EQ(pdev.GetPageCount(), 0);
    EXPECT_EQ(pdev.GetTrailingBlankPages(), 0);
    EXPECT_FALSE(pdev.IsResetDc());
    // What holds for the PDEV stays.
    EXPECT_TRUE(pdev.IsRaw());
    EXPECT_NE(pdev.GetCoreEndDoc(), nullptr);
}

TEST_F(DdiHooksTest, EachJobTakesItsOwnFirstWriteDecisions)
{
    Start();
    char block[] = "%!PS-Adobe-3.0\r\n";
    DWORD written = 0;
    std::u16string name = u"Doc";

    // The first document passes through: a client asked for it.
    OEMStartDoc(&surface_, name.data(), 1);
    Pdev().SetClientDwordProperty(PDEVPROP_PASS_THROUGH, 1);
    plugin_->WritePrinter(&pdevobj_, block, sizeof block - 1, &written);
    EXPECT_TRUE(plugin_->IsFirstWriteDone());
    EXPECT_TRUE(Pdev().GetPdlEncryption().IsPassThrough());
    OEMEndDoc(&surface_, 0);

    // The second, sent directly like the first, is encrypted again if encryption is on.
    OEMStartDoc(&surface_, name.data(), 2);
    EXPECT_FALSE(plugin_->IsFirstWriteDone());
    plugin_->WritePrinter(&pdevobj_, block, sizeof block - 1, &written);
    EXPECT_TRUE(plugin_->IsFirstWriteDone());
    EXPECT_FALSE(Pdev().GetPdlEncryption().IsPassThrough());
}

TEST_F(DdiHooksTest, WritePrinterDecidesAtTheFirstNonEmptyBlock)
{
    struct Case {
        const char* name;
        std::optional<ByteBuffer> passThrough;  // property 11 as a client set it
        bool expected;
    };
    const Case cases[] = {
        {"no property 11", std::nullopt, false},
        {"property 11 = 0", ByteBuffer::createFromLongValue(0), false},
        {"property 11 = 1", ByteBuffer::createFromLongValue(1), true},
        {"property 11 of two bytes", ByteBuffer("\x01\x00", 2), true},
    };
    Start();
    char block[] = "%!PS\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugin_->ClearFirstWrite();
        Pdev().GetPdlEncryption().SetPassThrough(!c.expected);
        if (c.passThrough)
            Pdev().SetClientProperty(PDEVPROP_PASS_THROUGH, *c.passThrough);
        else
            Pdev().ClearJobProperties();
        DWORD written = 0;
        // The support probe and empty blocks decide nothing.
        plugin_->WritePrinter(nullptr, nullptr, 0, &written);
        plugin_->WritePrinter(&pdevobj_, block, 0, &written);
        // A block that claims bytes it does not have is a failure of the write path, and decides
        // nothing either.
        EXPECT_EQ(plugin_->WritePrinter(&pdevobj_, nullptr, 6, &written), E_FAIL);
        ASSERT_EQ(reports_.size(), 1u);
        reports_.clear();
        EXPECT_FALSE(plugin_->IsFirstWriteDone());
        EXPECT_NE(Pdev().GetPdlEncryption().IsPassThrough(), c.expected);
        plugin_->WritePrinter(&pdevobj_, block, 6, &written);
        EXPECT_TRUE(plugin_->IsFirstWriteDone());
        EXPECT_EQ(Pdev().GetPdlEncryption().IsPassThrough(), c.expected);
        // Not a booklet job: the job is not diverted.
        EXPECT_FALSE(Pdev().HasProperty(PDEVPROP_SPOOL_TO_TEMP_FILE));
        // Later blocks do not decide again.
        Pdev().SetClientDwordProperty(PDEVPROP_PASS_THROUGH, c.expected ? 0 : 1);
        plugin_->WritePrinter(&pdevobj_, block, 6, &written);
        EXPECT_EQ(Pdev().GetPdlEncryption().IsPassThrough(), c.expected);
    }
    EXPECT_TRUE(reports_.empty()) << reports_.front();
}

TEST_F(DdiHooksTest, DrawingHooksMarkThePageAndPassTheCoresAnswer)
{
    Start();
    struct Hook {
        const char* core;
        std::function<BOOL()> call;
        bool drawing;
    };
    SURFOBJ* s = &surface_;
    SURFOBJ source{};
    source.iBitmapFormat = BMF_24BPP;
    const Hook hooks[] = {
        {"CopyBits", [&] { return OEMCopyBits(s, &source, nullptr, nullptr, nullptr, nullptr); }, true},
        {"BitBlt",
         [&] {
             return OEMBitBlt(s, &source, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
         },
         true},
        {"StretchBlt",
         [&] {
             return OEMStretchBlt(s, &source, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  0);
         },
         true},
        {"TextOut",
         [&] { return OEMTextOut(s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0); },
         true},
        {"StrokePath", [&] { return OEMStrokePath(s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0); }, true},
        {"FillPath", [&] { return OEMFillPath(s, nullptr, nullptr, nullptr, nullptr, 0, 0); }, true},
        {"StrokeAndFillPath",
         [&] { return OEMStrokeAndFillPath(s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0); },
         true},
        {"StretchBltROP",
         [&] {
             return OEMStretchBltROP(s, &source, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     0, nullptr, 0);
         },
         true},
        {"PlgBlt",
         [&] {
             return OEMPlgBlt(s, &source, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
         },
         true},
        {"TransparentBlt", [&] { return OEMTransparentBlt(s, &source, nullptr, nullptr, nullptr, nullptr, 0, 0); },
         true},
        {"AlphaBlend", [&] { return OEMAlphaBlend(s, &source, nullptr, nullptr, nullptr, nullptr, nullptr); }, true},
        {"GradientFill",
         [&] { return OEMGradientFill(s, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, 0); }, true},
        {"QueryDeviceSupport", [&] { return OEMQueryDeviceSupport(s, nullptr, nullptr, 0, 0, nullptr, 0, nullptr); },
         false},
    };
    for (const Hook& hook : hooks) {
        SCOPED_TRACE(hook.core);
        for (BOOL answer : {TRUE, FALSE}) {
            core_.calls.clear();
            core_.answer = answer;
            Pdev().SetTrailingBlankPages(2);
            EXPECT_EQ(hook.call(), answer);
            EXPECT_EQ(core_.calls, std::vector<std::string>{hook.core});
            EXPECT_EQ(Pdev().GetTrailingBlankPages(), hook.drawing ? 0 : 2);
        }
    }
    // A hook on a surface without a PDEV has no core to call.
    SURFOBJ stray{};
    EXPECT_EQ(OEMTextOut(&stray, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), FALSE);
    EXPECT_EQ(OEMTextOut(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), FALSE);
    EXPECT_TRUE(reports_.empty()) << reports_.front();
}

TEST_F(DdiHooksTest, BitmapHooksCallTheCoreOneLevelDeeper)
{
    Start();
    std::vector<int> depths;
    core_.onCall = [&](const std::string&, SURFOBJ* surface) {
        depths.push_back(GetOemPdev(static_cast<PDEVOBJ>(surface->dhpdev))->GetJpeg().GetDepth());
    };
    SURFOBJ source{};
    source.iBitmapFormat = BMF_1BPP;
    OEMCopyBits(&surface_, &source, nullptr, nullptr, nullptr, nullptr);
    OEMStretchBlt(&surface_, &source, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    OEMStretchBltROP(&surface_, &source, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                     nullptr, 0);
    OEMBitBlt(&surface_, &source, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(depths, (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(Pdev().GetJpeg().GetDepth(), 0);
    // With the capture off no marker is written.
    EXPECT_EQ(Spooled(), "");
}

TEST_F(DdiHooksTest, EscapesGoToTheCore)
{
    Start();
    EXPECT_EQ(OEMEscape(&surface_, 4115, 0, nullptr, 0, nullptr), 7u);
    EXPECT_EQ(core_.calls, std::vector<std::string>{"Escape 4115"});
    SURFOBJ stray{};
    EXPECT_EQ(OEMEscape(&stray, 4115, 0, nullptr, 0, nullptr), 0u);
}

TEST_F(DdiHooksTest, PagesCountAndTheLastPrintedPageLeavesTrailingBlanksOut)
{
    Start();
    std::u16string name = u"Doc";
    OEMStartDoc(&surface_, name.data(), 4);
    EXPECT_EQ(OEMStartPage(&surface_), TRUE);
    OEMTextOut(&surface_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(OEMSendPage(&surface_), TRUE);
    EXPECT_EQ(Dword(PDEVPROP_LAST_PRINTED_PAGE), 1);
    OEMStartPage(&surface_);
    OEMQueryDeviceSupport(&surface_, nullptr, nullptr, 0, 0, nullptr, 0, nullptr);
    OEMSendPage(&surface_);
    OEMStartPage(&surface_);
    EXPECT_EQ(Dword(PDEVPROP_PAGE_COUNT), 3);
    core_.answer = FALSE;
    EXPECT_EQ(OEMSendPage(&surface_), FALSE) << "the core's answer";
    EXPECT_EQ(Dword(PDEVPROP_LAST_PRINTED_PAGE), 1);
    EXPECT_EQ(Pdev().GetPageCount(), 3);
    EXPECT_EQ(Pdev().GetTrailingBlankPages(), 2);
    EXPECT_EQ(core_.calls, (std::vector<std::string>{"StartDoc Doc 4", "StartPage", "TextOut", "SendPage", "StartPage",
                                                     "QueryDeviceSupport", "SendPage", "StartPage", "SendPage"}));
    EXPECT_TRUE(reports_.empty()) << reports_.front();
}

TEST_F(DdiHooksTest, AFailedStartPageDoesNotReachTheCore)
{
    Start();
    OEMStartDoc(&surface_, nullptr, 0);
    ASSERT_TRUE(Pdev().IsResetDc());
    core_.calls.clear();
    pdevobj_.pPublicDM = nullptr;
    EXPECT_EQ(OEMStartPage(&surface_), FALSE);
    pdevobj_.pPublicDM = Devmode();
    EXPECT_TRUE(core_.calls.empty());
    EXPECT_FALSE(Pdev().IsResetDc()) << "cleared however the page went";
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("OEMStartPage"), std::string::npos) << reports_[0];
    // The next page goes on.
    EXPECT_EQ(OEMStartPage(&surface_), TRUE);
    EXPECT_TRUE(Pdev().IsResetDc() == false);
}

// The temporary spool folder and the form of the names in it.
std::filesystem::path SpoolFolder()
{
    WCHAR path[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, path);
    return std::filesystem::path(platform::PosixPath(CXString(path).ToUtf8())) / "Talvo" / "TempSpoolDir";
}

TEST_F(DdiHooksTest, FirstPageOfTheSpoolingWorkflowTestsThePort)
{
    testfiles::TempFolder files("renps-port");
    const std::filesystem::path existing = files.Path() / "port.prn";
    std::ofstream(existing) << "";
    const std::filesystem::path missing = files.Path() / "no-such-port.prn";
    const std::string windowsExisting = platform::WindowsPath(existing.string());
    const std::string windowsMissing = platform::WindowsPath(missing.string());
    struct Case {
        std::string port;  // "-": property 101 absent
        bool diverted;
    };
    const Case cases[] = {
        {"-", true},
        {"   ", true},
        {"nul", false},
        {"NUL", false},
        {"Nul", false},
        {"Talvo Nomad Direct Port", true},
        {"USB001 (Talvo Nomad Direct Port)", true},
        {"FILE:", true},
        {windowsExisting, false},
        {windowsMissing, true},
    };
    TestProduct spooling;
    spooling.workflowType = 2;
    const std::regex name("[0-9]+[0-9]+-" + std::to_string(GetCurrentProcessId()) + "-[0-9]+\\.prn");
    for (const Case& c : cases) {
        SCOPED_TRACE("port \"" + c.port + "\"");
        Restart();
        Start(spooling);
        std::u16string document = u"Doc";
        OEMStartDoc(&surface_, document.data(), 5);
        if (c.port != "-")
            Pdev().SetClientTextProperty(PDEVPROP_PORT_NAME, CXString::FromMultiByte(c.port, 65001));
        EXPECT_EQ(OEMStartPage(&surface_), TRUE);
        EXPECT_EQ(Pdev().HasProperty(PDEVPROP_SPOOL_TO_TEMP_FILE), c.diverted);
        EXPECT_EQ(Pdev().HasProperty(PDEVPROP_TEMP_SPOOL_FILE), c.diverted);
        if (c.diverted) {
            const std::filesystem::path path(platform::PosixPath(Text(PDEVPROP_TEMP_SPOOL_FILE).ToUtf8()));
            EXPECT_EQ(path.parent_path(), SpoolFolder());
            EXPECT_TRUE(std::regex_match(path.filename().string(), name)) << path;
            // The name is the job's, but the file is the write path's to create.
            EXPECT_FALSE(std::filesystem::exists(path));
        }
        // The probe never makes the port's file.
        EXPECT_FALSE(std::filesystem::exists(missing));
        EXPECT_TRUE(reports_.empty()) << reports_.front();
    }
}

TEST_F(DdiHooksTest, OutsideTheSpoolingWorkflowThePortIsNotTested)
{
    Start();
    OEMStartDoc(&surface_, nullptr, 0);
    EXPECT_EQ(OEMStartPage(&surface_), TRUE);
    EXPECT_FALSE(Pdev().HasProperty(PDEVPROP_SPOOL_TO_TEMP_FILE));
    EXPECT_FALSE(Pdev().HasProperty(PDEVPROP_TEMP_SPOOL_FILE));
}

TEST_F(DdiHooksTest, JobsAtTheSameInstantGetSpoolFilesOfTheirOwn)
{
    // One instant for all: the clock alone cannot tell the jobs apart.
    platform::SetSystemTimeOverride(133500000000000000ull);
    TestProduct spooling;
    spooling.workflowType = 2;
    const auto divertedPath = [&] {
        Restart();
        Start(spooling);
        OEMStartDoc(&surface_, nullptr, 0);
        OEMStartPage(&surface_);
        return Text(PDEVPROP_TEMP_SPOOL_FILE).ToUtf8();
    };
    const std::string first = divertedPath();
    const std::string second = divertedPath();
    EXPECT_NE(first, second);

    // Names another process holds already: the next two of this process's sequence are passed over.
    std::smatch parts;
    ASSERT_TRUE(std::regex_search(second, parts, std::regex("^(.*-)([0-9]+)\\.prn$")));
    const std::string stem = parts[1].str();
    const unsigned next = static_cast<unsigned>(std::stoul(parts[2].str())) + 1;
    for (unsigned taken : {next, next + 1})
        std::ofstream(platform::PosixPath(stem + std::to_string(taken) + ".prn")) << "another job";
    const std::string third = divertedPath();
    platform::SetSystemTimeOverride(std::nullopt);
    EXPECT_EQ(third, stem + std::to_string(next + 2) + ".prn");
    EXPECT_FALSE(std::filesystem::exists(platform::PosixPath(third)));
    for (unsigned taken : {next, next + 1})
        std::filesystem::remove(platform::PosixPath(stem + std::to_string(taken) + ".prn"));
}

TEST_F(DdiHooksTest, FiveCollatedCopiesBecomeOneUncollatedCopyOfADivertedJob)
{
    TestProduct product;
    product.driverCollation = true;
    product.collationSupport = VAL_DRIVER_COLLATION_SUPPORTED;
    InstallPrinter(product);
    MakeDevmode();
    SetMsInteger(FEAT_MS_COPIES, 5);
    SetMsOption(FEAT_MS_COLLATION, VAL_COLLATED);
    ASSERT_EQ(Enable(), S_OK);
    ASSERT_TRUE(Pdev().GetPageSequenceState().IsPossible());
    OEMStartDoc(&surface_, nullptr, 0);
    EXPECT_EQ(OEMStartPage(&surface_), TRUE);
    EXPECT_EQ(GetMsInteger(FEAT_MS_COPIES), 1);
    EXPECT_EQ(GetMsOption(FEAT_MS_COLLATION), VAL_UNCOLLATED);
    EXPECT_EQ(Dword(PDEVPROP_SPOOL_TO_TEMP_FILE), 1);
    EXPECT_TRUE(Pdev().GetPageSequenceState().IsInEffect());
    EXPECT_EQ(Pdev().GetPageSequenceState().GetCopies(), 5);
    // Page 2 changes nothing.
    SetMsInteger(FEAT_MS_COPIES, 3);
    OEMStartPage(&surface_);
    EXPECT_EQ(GetMsInteger(FEAT_MS_COPIES), 3);
}

TEST_F(DdiHooksTest, AClientAsksForDriverCollationInTheSpoolingWorkflow)
{
    TestProduct spooling;
    spooling.workflowType = 2;
    InstallPrinter(spooling);
    MakeDevmode();
    SetMsInteger(FEAT_MS_COPIES, 2);
    SetMsOption(FEAT_MS_COLLATION, VAL_COLLATED);
    ASSERT_EQ(Enable(), S_OK);
    std::u16string document = u"Doc";
    OEMStartDoc(&surface_, document.data(), 6);
    Pdev().SetClientTextProperty(PDEVPROP_PORT_NAME, u"NUL");
    Pdev().SetClientDwordProperty(PDEVPROP_DRIVER_COLLATION_REQUEST, 1);
    Pdev().SetClientDwordProperty(PDEVPROP_DRIVER_COLLATION_VALUE, VAL_DRIVER_COLLATION_SUPPORTED);
    OEMStartPage(&surface_);
    EXPECT_TRUE(Pdev().GetPageSequenceState().IsInEffect());
    EXPECT_EQ(Dword(PDEVPROP_SPOOL_TO_TEMP_FILE), 1);
    OEMEndDoc(&surface_, 0);

    // The next document's client asks without a value: 0 is no support, and collation is not
    // possible; the earlier job's decision stays in effect until copies are given again.
    OEMStartDoc(&surface_, document.data(), 7);
    Pdev().SetClientTextProperty(PDEVPROP_PORT_NAME, u"NUL");
    Pdev().SetClientDwordProperty(PDEVPROP_DRIVER_COLLATION_REQUEST, 1);
    OEMStartPage(&surface_);
    EXPECT_FALSE(Pdev().GetPageSequenceState().IsPossible());
    EXPECT_TRUE(Pdev().GetPageSequenceState().IsInEffect());
    EXPECT_FALSE(Pdev().HasProperty(PDEVPROP_SPOOL_TO_TEMP_FILE));
}

}  // namespace
