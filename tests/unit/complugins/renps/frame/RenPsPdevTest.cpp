// RenPs::EnablePDEV, DisablePDEV and ResetPDEV over printers of the simulated spooler with their
// workflow library: the raw-spooling and escape decisions, device fonts, the core driver's entries,
// the failures, and what a reset carries over.
#include "HookTestBed.h"

#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "features/FinishingVerticalFeature.h"
#include "renps/frame/Module.h"
#include "renps/queue/InsertionQueue.h"

#include "t2util/DataModelIds.h"

#include <string>

using namespace DataModelIds;

namespace {

class RenPsPdevTest : public HookTestBed {};

TEST_F(RenPsPdevTest, RawSpoolingAndEscapeSuppressionAreDecidedForThePdev)
{
    struct Case {
        const char* name;
        TestProduct product;
        short copies;
        int nup;  // option 215; VAL_UNSPECIFIED: not set
        std::u16string application;
        int passThrough;       // option 50; VAL_UNSPECIFIED: not set
        int advancedPrinting;  // DEVMODE feature 23; VAL_UNSPECIFIED: left as the core made it
        bool raw;
        bool suppressed;
    };
    TestProduct spooling;
    spooling.workflowType = 2;
    TestProduct collating;
    collating.driverCollation = true;
    collating.collationSupport = VAL_DRIVER_COLLATION_SUPPORTED;
    TestProduct collatingWithoutItem;
    collatingWithoutItem.driverCollation = true;
    TestProduct lox;
    lox.family = VAL_CONTROLLER_FAMILY_LOX;
    const int unset = VAL_UNSPECIFIED;
    const Case cases[] = {
        {"one copy", {}, 1, unset, u"", unset, unset, false, false},
        {"workflow type 2, one copy", spooling, 1, unset, u"", unset, unset, true, true},
        {"driver collation possible", collating, 1, unset, u"", unset, unset, true, true},
        {"driver collation, printer without the item", collatingWithoutItem, 1, unset, u"", unset, unset, false, false},
        {"two copies", {}, 2, unset, u"", unset, unset, true, false},
        {"two copies, one page per sheet", {}, 2, VAL_NUP_1, u"", unset, unset, false, false},
        {"advanced printing off", {}, 1, unset, u"", unset, VAL_ADV_PRINTING_OFF, true, false},
        {"excel.exe, two copies 2-up, no watermark", {}, 2, VAL_NUP_2, u"excel.exe", unset, unset, false, false},
        {"excel.exe, two copies, N-up not set", {}, 2, unset, u"excel.exe", unset, unset, true, false},
        {"Excel.exe is not excel.exe", {}, 2, VAL_NUP_2, u"Excel.exe", unset, unset, true, false},
        {"excel.exe clears even the spooling workflow's bit", spooling, 1, VAL_NUP_2, u"excel.exe", unset, unset, false,
         true},
        {"pass-through escapes off", {}, 1, unset, u"", VAL_POSTSCRIPT_PASSTHROUGH_OFF, unset, false, true},
        {"Acrobat, 2-up", {}, 1, VAL_NUP_2, u"AcroRd32.exe", unset, unset, false, true},
        {"Acrobat, one page per sheet", {}, 1, VAL_NUP_1, u"acrord32.exe", unset, unset, false, false},
        {"Acrobat, 2-up, controller family 8432", lox, 1, VAL_NUP_2, u"acrord32.exe", unset, unset, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports_.clear();
        TestJob job;
        job.copies = c.copies;
        job.application = c.application;
        if (c.nup != unset)
            job.docProp.SetOptionValue(FEAT_PAGES_PER_SHEET, static_cast<tagValueEnum>(c.nup));
        if (c.passThrough != unset)
            job.docProp.SetOptionValue(FEAT_POSTSCRIPT_PASSTHROUGH, static_cast<tagValueEnum>(c.passThrough));
        // Something in the settings, so that the list is not empty.
        job.docProp.SetIntegerValue(FEAT_COPY_COUNT, c.copies);
        InstallPrinter(c.product);
        MakeDevmode(job);
        if (c.advancedPrinting != unset)
            SetMsOption(FEAT_MS_ADV_PRINTING_FEATURES, c.advancedPrinting);
        ASSERT_EQ(Enable(), S_OK) << (reports_.empty() ? "" : reports_.front());
        EXPECT_EQ((devInfo_.flGraphicsCaps & GCAPS_DONTJOURNAL) != 0, c.raw);
        EXPECT_EQ(Pdev().IsRaw(), c.raw);
        EXPECT_EQ(Pdev().IsEscapeSuppressed(), c.suppressed);
        EXPECT_EQ(Pdev().GetPageSequenceState().IsSpoolingMode(), c.product.workflowType == 2);
        EXPECT_TRUE(reports_.empty()) << reports_.front();
        Restart();
    }
}

TEST_F(RenPsPdevTest, EnablingKeepsTheDevmodeTheProductAndTheCoreEntries)
{
    Start();
    XOemPdevPs& pdev = Pdev();
    EXPECT_TRUE(Module::PdevObjects().Contains(&pdev));
    ByteBuffer kept;
    ASSERT_TRUE(pdev.GetProperty(PDEVPROP_PUBLIC_DEVMODE, kept));
    EXPECT_EQ(kept, ByteBuffer(devmode_.data(), devmode_.size()));
    ASSERT_TRUE(pdev.GetProperty(PDEVPROP_DEVMODE_LIST_CACHE, kept));
    EXPECT_TRUE(kept.empty());
    ASSERT_NE(pdev.GetProductData(), nullptr);
    EXPECT_EQ(pdev.GetControllerFamily(), 8430);
    EXPECT_EQ(pdev.GetDriverInterface(), &spool_);
    EXPECT_EQ(pdev.GetPlugin(), plugin_);
    EXPECT_EQ(pdev.GetFinishing()->GetPrinterHandle(), printer_);
    EXPECT_EQ(devInfo_.cFonts, kCoreFonts);
    for (std::size_t row = 0; row < kHookCount; ++row)
        EXPECT_NE(pdev.GetCoreEntry(static_cast<HookRow>(row)), nullptr) << "row " << row;
}

TEST_F(RenPsPdevTest, AProductWithoutDeviceFontsTurnsThemOff)
{
    TestProduct product;
    product.deviceFonts = false;
    Start(product);
    EXPECT_EQ(devInfo_.cFonts, 0u);
    EXPECT_EQ(GetMsOption(FEAT_MS_TRUE_TYPE_OPTION), VAL_TT_DOWNLOAD_SOFT_FONT);
    EXPECT_EQ(GetMsOption(FEAT_MS_PS_TRUE_TYPE_DOWNLOAD_OPTION), VAL_PS_TT_DOWNLOAD_NATIVE_TRUETYPE);
}

TEST_F(RenPsPdevTest, ARowTheCoreDoesNotSupplyIsNullAndItsHookFails)
{
    InstallPrinter();
    MakeDevmode();
    ASSERT_EQ(Enable({INDEX_DrvGradientFill}), S_OK);
    EXPECT_EQ(Pdev().GetCoreGradientFill(), nullptr);
    EXPECT_NE(Pdev().GetCoreFillPath(), nullptr);
    EXPECT_EQ(OEMGradientFill(&surface_, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, 0), FALSE);
    EXPECT_EQ(OEMFillPath(&surface_, nullptr, nullptr, nullptr, nullptr, 0, 0), TRUE);
    EXPECT_EQ(core_.calls, std::vector<std::string>{"FillPath"});
}

TEST_F(RenPsPdevTest, WithoutAWorkflowObjectNoPdevIsMade)
{
    TestProduct product;
    product.workflowLibrary = false;
    InstallPrinter(product);
    MakeDevmode();
    const std::size_t before = Module::PdevObjects().Count();
    std::u16string name = printerName_;
    PDEVOEM out = reinterpret_cast<PDEVOEM>(0x1);
    EXPECT_EQ(plugin_->EnablePDEV(&pdevobj_, name.data(), 0, nullptr, sizeof(GDIINFO), &gdiInfo_, sizeof(DEVINFO),
                                  &devInfo_, core_.Table(), &out),
              E_FAIL);
    EXPECT_EQ(out, reinterpret_cast<PDEVOEM>(0x1)) << "the out pointer is not written";
    EXPECT_EQ(Module::PdevObjects().Count(), before);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("RenPs::EnablePDEV"), std::string::npos) << reports_[0];
}

TEST_F(RenPsPdevTest, ARejectedPrinterHandleMakesNothing)
{
    InstallPrinter();
    MakeDevmode();
    pdevobj_.hPrinter = reinterpret_cast<HANDLE>(0x4711);
    const std::size_t before = Module::PdevObjects().Count();
    EXPECT_EQ(Enable(), E_FAIL);
    EXPECT_EQ(Module::PdevObjects().Count(), before);
    EXPECT_EQ(pdevobj_.pdevOEM, nullptr);
}

TEST_F(RenPsPdevTest, DisablingRemovesAndDeletesThePdev)
{
    DEVOBJ empty{};
    EXPECT_EQ(plugin_->DisablePDEV(&empty), S_OK);
    EXPECT_EQ(plugin_->DisablePDEV(nullptr), S_OK);
    Start();
    XOemPdevPs* pdev = &Pdev();
    const std::size_t before = Module::PdevObjects().Count();
    EXPECT_EQ(plugin_->DisablePDEV(&pdevobj_), S_OK);
    EXPECT_EQ(pdevobj_.pdevOEM, nullptr);
    EXPECT_FALSE(Module::PdevObjects().Contains(pdev));
    EXPECT_EQ(Module::PdevObjects().Count(), before - 1);
}

// The entries a reset carries, and one it does not.
ByteBuffer Entry(const char* text)
{
    ByteBuffer bytes;
    bytes.appendAscii(text);
    return bytes;
}

TEST_F(RenPsPdevTest, ResetCarriesTheJobOverToTheNewPdev)
{
    InstallPrinter();
    TestJob oldJob;
    oldJob.userName = u"old user";
    MakeDevmode(oldJob);
    {
        XDevmode writer(Devmode(), devmode_.size(), false);
        for (std::uint16_t entry : {14, 15, 16, 18})
            writer.SetProperty(entry, Entry(("entry " + std::to_string(entry)).c_str()));
        writer.SetProperty(17, Entry("not carried"));
        ASSERT_TRUE(writer.WriteBack(false));
    }
    ASSERT_EQ(Enable(), S_OK);
    DEVOBJ oldPdevobj = pdevobj_;
    XOemPdevPs& oldPdev = *GetOemPdev(&oldPdevobj);
    const std::vector<std::uint8_t> oldDevmode = devmode_;
    oldPdevobj.pPublicDM = reinterpret_cast<DEVMODEW*>(const_cast<std::uint8_t*>(oldDevmode.data()));

    oldPdev.SetDwordProperty(PDEVPROP_JOB_ID, 12);
    oldPdev.SetTextProperty(PDEVPROP_JOB_NAME, u"Report");
    oldPdev.SetTextProperty(PDEVPROP_TEMP_SPOOL_FILE, u"C:\\temp\\1.prn");
    oldPdev.SetProperty(PDEVPROP_DEVMODE_LIST_CACHE, Entry("a list of the old DEVMODE"));
    oldPdev.SetPageCount(3);
    oldPdev.SetTrailingBlankPages(1);
    oldPdev.GetLastPagePaper().paperSize = 9;
    oldPdev.GetPageRotationState().previousPageCount = 3;
    oldPdev.GetPageSequenceState().SetCopies(4);
    oldPdev.SetPdlEncryptionOn(true);
    oldPdev.SetPassPhrase(u"phrase");
    oldPdev.GetInsertionQueue().BeginGeneration();
    oldPdev.GetInsertionQueue().AddOrReplaceInsertion(
        PdlInsertion(900, Entry("%code\r\n"), PSINJECT_BEGINSETUP, REPEAT_ONCE_PER_JOB));
    oldPdev.GetInsertionQueue().EndGeneration();

    // The application's new DEVMODE: a fresh one without the old job's entries.
    TestJob newJob;
    newJob.userName = u"new user";
    MakeDevmode(newJob);
    DEVOBJ newPdevobj = pdevobj_;
    newPdevobj.pdevOEM = nullptr;
    pdevobj_ = newPdevobj;
    ASSERT_EQ(Enable(), S_OK);
    newPdevobj = pdevobj_;
    XOemPdevPs& newPdev = *GetOemPdev(&newPdevobj);

    EXPECT_EQ(plugin_->ResetPDEV(&oldPdevobj, &newPdevobj), S_OK);

    std::int32_t jobId = 0;
    EXPECT_TRUE(newPdev.GetDwordProperty(PDEVPROP_JOB_ID, jobId));
    EXPECT_EQ(jobId, 12);
    CXString text;
    EXPECT_TRUE(newPdev.GetTextProperty(PDEVPROP_JOB_NAME, text));
    EXPECT_EQ(text, CXString(u"Report"));
    EXPECT_TRUE(newPdev.GetTextProperty(PDEVPROP_TEMP_SPOOL_FILE, text));
    ByteBuffer cache;
    EXPECT_TRUE(newPdev.GetProperty(PDEVPROP_DEVMODE_LIST_CACHE, cache));
    EXPECT_TRUE(cache.empty());
    // The old PDEV keeps what the new one had of its own: the DEVMODE of its enabling.
    EXPECT_EQ(oldPdev.GetPropertyMap().size(), 2u);
    EXPECT_FALSE(oldPdev.HasProperty(PDEVPROP_JOB_ID));

    EXPECT_EQ(newPdev.GetPageCount(), 3);
    EXPECT_EQ(newPdev.GetTrailingBlankPages(), 1);
    EXPECT_EQ(newPdev.GetLastPagePaper().paperSize, 9);
    EXPECT_EQ(newPdev.GetPageRotationState().previousPageCount, 3);
    EXPECT_EQ(newPdev.GetPageSequenceState().GetCopies(), 4);
    EXPECT_TRUE(newPdev.IsPdlEncryptionOn());
    EXPECT_EQ(newPdev.GetPassPhrase(), CXString(u"phrase"));

    // The queue moved and generates again for the new settings; the old one is empty.
    EXPECT_EQ(newPdev.GetInsertionQueue().GetInsertions().size(), 1u);
    EXPECT_FALSE(newPdev.GetInsertionQueue().IsUpToDate(3));
    EXPECT_TRUE(oldPdev.GetInsertionQueue().GetInsertions().empty());

    // The new DEVMODE with the entries the old job carried, and only those.
    ByteBuffer kept;
    ASSERT_TRUE(newPdev.GetProperty(PDEVPROP_PUBLIC_DEVMODE, kept));
    XDevmode settings(reinterpret_cast<DEVMODEW*>(kept.data()), kept.size(), false);
    for (std::uint16_t entry : {14, 15, 16, 18}) {
        const ByteBuffer* bytes = settings.GetProperty(entry);
        ASSERT_NE(bytes, nullptr) << "entry " << entry;
        EXPECT_EQ(*bytes, Entry(("entry " + std::to_string(entry)).c_str()));
    }
    EXPECT_EQ(settings.GetProperty(17), nullptr);
    CXString user;
    EXPECT_TRUE(settings.GetPropertyString(OemDevmode::DMBAG_USER_NAME, user));
    EXPECT_EQ(user, CXString(u"new user"));

    EXPECT_EQ(plugin_->DisablePDEV(&oldPdevobj), S_OK);
}

TEST_F(RenPsPdevTest, AResetThatFailsLeavesNoSettingsListOfTheOldDevmode)
{
    Start();
    DEVOBJ oldPdevobj = pdevobj_;
    GetOemPdev(&oldPdevobj)->SetProperty(PDEVPROP_DEVMODE_LIST_CACHE, Entry("a list of the old DEVMODE"));
    GetOemPdev(&oldPdevobj)->SetDwordProperty(PDEVPROP_JOB_ID, 5);
    pdevobj_.pdevOEM = nullptr;
    ASSERT_EQ(Enable(), S_OK);
    DEVOBJ newPdevobj = pdevobj_;
    // A new PDEVOBJ whose DEVMODE cannot be copied: the reset fails after the properties moved.
    newPdevobj.pPublicDM = nullptr;
    EXPECT_EQ(plugin_->ResetPDEV(&oldPdevobj, &newPdevobj), E_FAIL);
    XOemPdevPs& newPdev = *GetOemPdev(&newPdevobj);
    EXPECT_TRUE(newPdev.HasProperty(PDEVPROP_JOB_ID)) << "what moved stays moved";
    ByteBuffer cache;
    EXPECT_TRUE(newPdev.GetProperty(PDEVPROP_DEVMODE_LIST_CACHE, cache));
    EXPECT_TRUE(cache.empty());
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("RenPs::ResetPDEV"), std::string::npos) << reports_[0];
    EXPECT_EQ(plugin_->DisablePDEV(&oldPdevobj), S_OK);
}

}  // namespace
