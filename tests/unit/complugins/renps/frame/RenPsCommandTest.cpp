// RenPs::Command at the injection points: what each point answers and writes, the output formats
// that generate nothing, the start of the stream, the closing Ctrl-D, the mixed-size N-up block,
// the regeneration a page-size override forces, a generation that fails, and the workflow
// library's part. The PDEV is built as EnablePDEV builds it, with the job's DEVMODE made through the
// plug-in's own DEVMODE requests; the queue's records are put in by the test.
#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "msdevmode/MsFeatureManager.h"
#include "renps/frame/RenPs.h"
#include "renps/frame/XOemPdevPs.h"
#include "renps/queue/InsertionQueue.h"

#include "TestFiles.h"

#include "host/CoreDevmode.h"
#include "host/CoreDriver.h"
#include "host/JobDevmode.h"

#include "platform/Kernel.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "platform/State.h"
#include "t2util/DataModelIds.h"
#include "t2util/PersistentAttributes.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace DataModelIds;

namespace {

// The texts Command writes of its own.
const std::string kMixedSizeBlock =
    "\r\n%%TlvMixedSizeNup\r\n/finalpage where{begin\r\ncurrentdict /finalpage_orig known not {/finalpage_orig "
    "/finalpage load def} if\r\nfinalpage_orig\r\n/finalpage {/finalpage /finalpage_orig load def} def\r\nend } "
    "if\r\n";
// White (1 setgray) over a square from -720000 to 12240000 units in both directions, so the page
// is covered wherever its origin lies. gsave and grestore keep the grey level from leaking into
// the page that follows.
const std::string kNegativeFill = "gsave 1 setgray -720000 -720000 12960000 12960000 rectfill grestore\r\n";
// The text the product data file of InstallPrinter gives for the BeginStream command, with a real
// newline here where the JSON carries the escape.
const std::string kBeginStream = "%BeginStream of the product\n";

// Capability words of the printers: a PostScript driver, and one that can print negative images.
constexpr std::uint64_t kPostScriptColor = 0xA02;
constexpr std::uint64_t kPostScriptNegative = 0x1202;


// The message sink is a plain function without a context argument, so it reaches the running
// test's list through this pointer. It is null outside a test, between TearDown and the next
// SetUp.
std::vector<std::string>* reports = nullptr;
void CollectReport(const CXString& report, bool)
{
    // A report that arrives while no test is running is dropped.
    if (reports != nullptr)
        reports->push_back(report.ToUtf8());
}

ByteBuffer Text(std::string_view text)
{
    ByteBuffer bytes;
    bytes.appendAscii(text);
    return bytes;
}

// The product a test printer is.
struct Product {
    // These fields go unescaped into the JSON text of InstallPrinter, so a value with a quote or a
    // backslash would break the file.
    std::string id = "DSP1";
    // The basic family: its generator queues little of its own (driver comments, duplex, copies,
    // page size, the turn), which the tests that write a page allow for.
    int family = VAL_CONTROLLER_FAMILY_LOX;
    std::string tcptSupport = "0.0";
    // False leaves the whole "commands" entry out of the product file, which is not the same as a
    // command with an empty text.
    bool beginStream = true;
};

// A printer of the simulated spooler with its product data, its workflow library and its capability.
struct PrinterSetup {
    Product product;
    std::uint64_t capability = kPostScriptColor;
    // Decides whether the driver lists t2wftuQK.dll among its dependent files; without it Command
    // neither generates nor writes the product's command.
    bool workflowLibrary = true;
    std::u16string separatorFile;
    std::vector<platform::PrinterDataValue> printerData;
};

// Registry data is raw bytes, so the value is laid out lowest byte first: E_FAIL, 0x80004005,
// becomes 05 40 00 80.
platform::PrinterDataValue DwordValue(const std::u16string& name, DWORD value)
{
    platform::PrinterDataValue data;
    data.name = name;
    data.type = REG_DWORD;
    data.data = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                 static_cast<BYTE>(value >> 24)};
    return data;
}

// A core helper whose output format turns into a keyword the plug-in does not know while the
// queue generates: the generation fails half-way, as a generator failing on the job's settings does.
class CoreHelperFailingWhileGenerating final : public host::CountedObject<IPrintCoreHelper> {
public:
    // Keeps a reference to the queue, so the PDEV that owns the queue must not be rebuilt while
    // the helper is in use.
    explicit CoreHelperFailingWhileGenerating(const InsertionQueue& queue) : queue_(queue) {}

    // Tests clear this to let the next generation succeed with the same helper still published.
    bool failing = true;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IPrintCoreHelper) || IsEqualIID(riid, IID_IUnknown)) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE GetOption(const DEVMODEW* devmode, DWORD size, PCSTR feature, PCSTR* option) override
    {
        // Both conditions matter: a read of the output format outside a generation still gets the
        // real answer, so the call gets as far as generating and breaks there, not at an earlier
        // check.
        if (failing && queue_.GetState() == InsertionQueue::Generating && feature != nullptr &&
            std::strcmp(feature, "%OutputFormat") == 0) {
            *option = "NoSuchFormat";
            return S_OK;
        }
        // Other features, and the output format once failing is off, come from an ordinary core
        // helper, so the settings stay realistic apart from the one bad keyword. The remaining
        // methods forward in the same way.
        return core_.GetOption(devmode, size, feature, option);
    }
    HRESULT STDMETHODCALLTYPE SetOptions(PDEVMODEW devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                                         DWORD count, PDWORD written, PDWORD result) override
    {
        return core_.SetOptions(devmode, size, resolve, pairs, count, written, result);
    }
    HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(const DEVMODEW* devmode, DWORD size, PCSTR feature, PCSTR** list,
                                                     DWORD* count) override
    {
        return core_.EnumConstrainedOptions(devmode, size, feature, list, count);
    }
    HRESULT STDMETHODCALLTYPE WhyConstrained(const DEVMODEW* devmode, DWORD size, PCSTR feature, PCSTR option,
                                             const PRINT_FEATURE_OPTION** constraints, DWORD* count) override
    {
        return core_.WhyConstrained(devmode, size, feature, option, constraints, count);
    }
    HRESULT STDMETHODCALLTYPE EnumFeatures(PCSTR** list, DWORD* count) override
    {
        return core_.EnumFeatures(list, count);
    }
    HRESULT STDMETHODCALLTYPE EnumOptions(PCSTR feature, PCSTR** list, DWORD* count) override
    {
        return core_.EnumOptions(feature, list, count);
    }
    HRESULT STDMETHODCALLTYPE GetFontSubstitution(PCWSTR font, PCWSTR* device) override
    {
        return core_.GetFontSubstitution(font, device);
    }
    HRESULT STDMETHODCALLTYPE SetFontSubstitution(PCWSTR font, PCWSTR device) override
    {
        return core_.SetFontSubstitution(font, device);
    }
    HRESULT STDMETHODCALLTYPE CreateInstanceOfMSXMLObject(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                                                          LPVOID* ppv) override
    {
        return core_.CreateInstanceOfMSXMLObject(clsid, outer, context, riid, ppv);
    }

private:
    const InsertionQueue& queue_;
    host::CoreHelper core_;
};

// The usual course of a test is Start, then SetFeature for the job's settings, Queue for records
// of its own, Call for a point and Written for what came out. A test that needs a second printer
// calls Restart before the next Start. The spool and its read position last for the whole test,
// while the plug-in, PDEV and printer are replaced.
class RenPsCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list is set before the sink is installed, so no report made during set-up is lost.
        reports = &reports_;
        oldSink_ = TalvoException::SetMessageSink(&CollectReport);
        // The simulated registry, spooler and driver folder live below this directory, so it has
        // to be in place before a printer is installed or a plug-in object made.
        platform::SetStateDirectory(state_.String());
        driverFolder_ = state_.Path() / "spool" / "drivers" / "x64" / "3";
        // InstallPrinter writes the product file with an ofstream, which does not create missing
        // folders.
        std::filesystem::create_directories(driverFolder_);
        plugin_ = new RenPs;
    }
    void TearDown() override
    {
        if (plugin_ != nullptr) {
            // Makes the plug-in let go of the interfaces published to it before its own reference
            // is given up.
            plugin_->DisableDriver();
            // The count must reach zero here: a reference left over would mean that some call took
            // one on the plug-in and did not return it.
            EXPECT_EQ(plugin_->Release(), 0u);
        }
        pdev_.reset();
        if (printer_ != nullptr)
            ClosePrinter(printer_);
        // The state directory and the sink are process-wide, so both are put back for the tests
        // that run afterwards.
        platform::SetStateDirectory("");
        TalvoException::SetMessageSink(oldSink_);
        reports = nullptr;
    }

    // Installs the printer and builds the job's DEVMODE and the PDEV for it, as EnablePDEV does.
    void Start(const PrinterSetup& setup = {})
    {
        // The order is fixed: the DEVMODE is built for the open printer handle, and the PDEV takes
        // over both the handle and the DEVMODE bytes.
        InstallPrinter(setup);
        BuildDevmode();
        BuildPdev();
    }

    // A new plug-in object and no PDEV or printer, for the next printer of a test.
    void Restart()
    {
        // The count is checked here as well, so a leaked reference shows up at the case that
        // caused it. The bytes in devmode_ survive a restart, which lets a test carry a DEVMODE
        // over to the next printer.
        EXPECT_EQ(plugin_->Release(), 0u);
        plugin_ = new RenPs;
        pdev_.reset();
        if (printer_ != nullptr)
            ClosePrinter(printer_);
        printer_ = nullptr;
    }

    // Calling this again after Restart overwrites the product file and installs the driver and
    // printer under the same names, so one test can go through several set-ups.
    void InstallPrinter(const PrinterSetup& setup)
    {
        const std::string productFile = "dispatchproductdata.json";
        std::string json = "{\"formatVersion\": 1, \"productId\": \"" + setup.product.id +
                           "\", \"controllerFamily\": " + std::to_string(setup.product.family) +
                           ", \"modelName\": \"Dispatch Test Model\", \"info\": {\"TCPT_SUPPORT\": \"" +
                           setup.product.tcptSupport + "\"}";
        // The doubled backslash puts the JSON escape \n into the file; parsed, it is the newline
        // that ends kBeginStream.
        if (setup.product.beginStream)
            json += ", \"commands\": [{\"feature\": \"BeginStream\", \"text\": \"%BeginStream of the product\\n\"}]";
        json += "}";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the driver that names it is installed.
        std::ofstream(driverFolder_ / productFile, std::ios::binary) << json;

        platform::PrinterDriverInstallation driver;
        driver.name = u"Dispatch Test Driver";
        driver.driverPath = u"PSCRIPT5.DLL";
        driver.dependentFiles = {u"dispatchproductdata.json"};
        if (setup.workflowLibrary)
            driver.dependentFiles.push_back(u"t2wftuQK.dll");
        platform::InstallPrinterDriver(driver);

        platform::PrinterInstallation printer;
        printer.name = name_;
        printer.port = u"FILE:";
        printer.driverName = driver.name;
        printer.separatorFile = setup.separatorFile;
        printer.printerData = setup.printerData;
        platform::PrinterDataValue capability;
        capability.name = u"XDriverCapability";
        capability.type = REG_QWORD;
        // Eight bytes, lowest first, as a REG_QWORD is stored: 0xA02 gives 02 0A 00 00 00 00 00
        // 00.
        for (int i = 0; i < 8; ++i)
            capability.data.push_back(static_cast<BYTE>(setup.capability >> (8 * i)));
        printer.printerData.push_back(capability);
        platform::InstallPrinter(printer);
        // ASSERT macros return from the function they stand in, which is why the helpers using
        // them return void. The handle is closed by Restart or TearDown.
        ASSERT_TRUE(OpenPrinterW(name_.data(), &printer_, nullptr));
    }

    // A DEVMODE of the PostScript core with the plug-in's part, holding the job's settings entry.
    void BuildDevmode()
    {
        const host::CoreDevmode core(host::CoreDevmode::PostScriptCoreFeatures());
        host::JobDevmode job(*plugin_, printer_, core, name_);
        devmode_ = job.Bytes();
        // The writer works directly on the bytes of devmode_, so the vector must not be resized
        // while it is in use.
        XDevmode writer(Devmode(), devmode_.size(), false);
        // The state of a default-constructed object: an entry that holds no settings. Its presence
        // is what matters, because Command does not generate for a DEVMODE without the entry.
        const ByteBuffer noSettings = PersistentAttributes().GetPersistentAttributesState();
        ASSERT_TRUE(writer.SetPropertyAndWrite(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES, noSettings));
    }

    // Points into devmode_, so the result is good only until the vector is assigned or resized.
    DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(devmode_.data()); }

    // Sets DEVMODE features as the user interface does, through a feature manager over it.
    void SetFeature(int type, int valueEnum)
    {
        XDevmode settings(Devmode(), devmode_.size(), false);
        std::unique_ptr<MsFeatureManager> features;
        CreateMsFeatureManager(features, printer_, &settings, 3, nullptr, nullptr);
        features->SetMsOptionFeatureValue(type, valueEnum);
        // The PDEV is given the changed bytes as its DEVMODE property again. Before BuildPdev
        // there is no PDEV to update, and BuildPdev stores the bytes itself.
        if (pdev_)
            StoreDevmode();
    }

    void BuildPdev()
    {
        // A fresh PDEV brings a fresh queue in state NewJob, so calling this again in a test also
        // drops the records and properties of the previous one.
        pdev_ = std::make_unique<XOemPdevPs>();
        // The PDEV writes through spool_, which is how Written gets to see the output. The member
        // is declared before pdev_ and so outlives it.
        pdev_->SetDriverInterface(&spool_);
        StoreDevmode();
        pdevobj_ = {};
        pdevobj_.dwSize = sizeof(DEVOBJ);
        pdevobj_.pdevOEM = AsPdevOem(pdev_.get());
        pdevobj_.hPrinter = printer_;
        // Taken from devmode_ at this moment, so the vector has to be filled before the PDEV is
        // built.
        pdevobj_.pPublicDM = Devmode();
    }

    void StoreDevmode() { pdev_->SetProperty(PDEVPROP_PUBLIC_DEVMODE, ByteBuffer(devmode_.data(), devmode_.size())); }

    InsertionQueue& Queue() { return pdev_->GetInsertionQueue(); }

    // Puts records into the queue as a generation of the job would.
    void Queue(const std::vector<PdlInsertion>& records)
    {
        // Bracketing the records as a generation leaves the queue in state Generated, so the next
        // Command sends them without running the product's generator. A test that wants a
        // generation to be due calls Invalidate afterwards; the records stay in the queue.
        Queue().BeginGeneration();
        for (const PdlInsertion& record : records)
            Queue().AddOrReplaceInsertion(record);
        Queue().EndGeneration();
    }

    // Command at the point; the answer, with the return word in word.
    HRESULT Call(DWORD index, DWORD& word)
    {
        // A value Command does not answer with, so a 0 or 50 seen afterwards was written by the
        // call.
        word = 12345;
        return plugin_->Command(&pdevobj_, index, nullptr, 0, &word);
    }
    // What the calls wrote since the last look.
    std::string Written()
    {
        const std::vector<unsigned char>& spooled = spool_.Spooled();
        std::string text(spooled.begin() + static_cast<std::ptrdiff_t>(seen_), spooled.end());
        // Moving the mark makes each look return new bytes only: after "AB" has been read and "C"
        // is spooled, the next look gives "C".
        seen_ = spooled.size();
        return text;
    }
    // The points of a page in the core driver's order, as a call sequence of its own.
    void PlayPage(std::int32_t page)
    {
        // The page number is set before the first point, because repeated records and page-size
        // overrides are decided by the page being played.
        pdev_->SetPageCount(page);
        DWORD word = 0;
        for (DWORD index : {PSINJECT_PAGENUMBER, PSINJECT_BEGINPAGESETUP, PSINJECT_ENDPAGESETUP, PSINJECT_SHOWPAGE,
                            PSINJECT_PAGETRAILER})
            EXPECT_EQ(Call(index, word), S_OK) << "point " << index;
    }

    testfiles::TempFolder state_;
    std::filesystem::path driverFolder_;
    // Not const, because OpenPrinterW takes a pointer to writable characters.
    std::u16string name_ = u"Dispatch Printer";
    HANDLE printer_ = nullptr;
    std::vector<std::uint8_t> devmode_;
    host::CoreDriverPS spool_;
    // Number of spooled bytes that Written has already returned; it grows along with spool_ and is
    // not reset by Restart.
    std::size_t seen_ = 0;
    std::unique_ptr<XOemPdevPs> pdev_;
    DEVOBJ pdevobj_{};
    // Holds the one reference that comes with new; it is given up with Release, never with delete.
    RenPs* plugin_ = nullptr;
    std::vector<std::string> reports_;
    TalvoException::MessageSink oldSink_ = nullptr;
};

// Walks through the points on one PDEV and shows how the two answers differ: the result tells
// whether the point is known, the return word is 0 where the point counts as handled and 50 where
// it does not.
TEST_F(RenPsCommandTest, EachPointAnswersItsResultAndReturnWord)
{
    Start();
    pdev_->SetPageCount(1);
    struct Case {
        DWORD index;
        HRESULT result;
        DWORD word;
    };
    // The cases share one queue, so their order counts: the first call generates, and the later
    // ones find that generation done. BEGINSTREAM is expected to answer 50 even though this
    // product has a BeginStream command, so the command alone does not make the point handled. The
    // numbers without a name stand for points that Command does not know.
    const Case cases[] = {
        {PSINJECT_BEGINSTREAM, S_OK, 50},
        {PSINJECT_PSADOBE, S_OK, 50},
        {PSINJECT_ORIENTATION, S_OK, 50},
        {PSINJECT_BEGINPROLOG, S_OK, 0},  // no client prolog is no failure
        {PSINJECT_ENDPROLOG, S_OK, 50},
        {PSINJECT_BEGINSETUP, S_OK, 0},
        {PSINJECT_ENDSETUP, S_OK, 0},
        {PSINJECT_TRAILER, S_OK, 50},
        {PSINJECT_ENDSTREAM, S_OK, 50},
        {PSINJECT_DOCUMENTPROCESSCOLORSATEND, S_OK, 50},
        {22, E_NOTIMPL, 50},
        {0, E_NOTIMPL, 50},
        {PSINJECT_PAGENUMBER, S_OK, 50},
        {PSINJECT_BEGINPAGESETUP, S_OK, 0},  // the generator's page code: its colour comment and the turn
        {PSINJECT_ENDPAGESETUP, S_OK, 0},
        {PSINJECT_PAGETRAILER, S_OK, 50},
        {PSINJECT_SHOWPAGE, S_OK, 0},
        {PSINJECT_ENDPAGECOMMENTS, S_OK, 50},
        {108, E_NOTIMPL, 50},
        {PSINJECT_VMSAVE, S_OK, 50},
        {PSINJECT_VMRESTORE, S_OK, 50},
        {202, E_NOTIMPL, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("point " + std::to_string(c.index));
        DWORD word = 0;
        EXPECT_EQ(Call(c.index, word), c.result);
        EXPECT_EQ(word, c.word);
    }
    // The streamed part is evaluated only when the check fails, so front() is not reached with an
    // empty list.
    EXPECT_TRUE(reports_.empty()) << reports_.front();
}

// A record is sent at its point whatever its place in the queue, and sending one, even an empty
// one, turns the return word from 50 to 0.
TEST_F(RenPsCommandTest, APointWithAnInsertionDueWritesItAndAnswersHandled)
{
    Start();
    pdev_->SetPageCount(1);
    // The record at DocumentHeaderPoint has no call of its own; it goes out at
    // PSINJECT_ORIENTATION below. It stands first in the queue, yet the PSADOBE call passes over
    // it.
    Queue({PdlInsertion(900, Text("%%Orientation: Portrait\r\n"), DocumentHeaderPoint, REPEAT_ONCE_PER_JOB),
           PdlInsertion(901, Text("% on the Adobe line\r\n"), PSINJECT_PSADOBE, REPEAT_ONCE_PER_JOB),
           PdlInsertion(902, Text("% at an unknown point\r\n"), 22, REPEAT_ONCE_PER_JOB),
           PdlInsertion(903, ByteBuffer(), PSINJECT_BOUNDINGBOX, REPEAT_ONCE_PER_JOB)});
    DWORD word = 0;
    EXPECT_EQ(Call(PSINJECT_PSADOBE, word), S_OK);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(Written(), "% on the Adobe line\r\n");
    EXPECT_EQ(Call(PSINJECT_PSADOBE, word), S_OK);
    EXPECT_EQ(word, 50u) << "sent once";
    EXPECT_EQ(Call(PSINJECT_ORIENTATION, word), S_OK);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(Written(), "%%Orientation: Portrait\r\n");
    // An empty record takes the point's place without a byte.
    EXPECT_EQ(Call(PSINJECT_BOUNDINGBOX, word), S_OK);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(Written(), "");
    // What is due goes out even where Command answers that it does not handle the point.
    EXPECT_EQ(Call(22, word), E_NOTIMPL);
    EXPECT_EQ(word, 50u);
    EXPECT_EQ(Written(), "% at an unknown point\r\n");
}

// Follows the queue state through Command: NewJob and MustRegenerate both lead to a generation at
// the next call, whichever point that is, provided the DEVMODE holds the settings entry.
TEST_F(RenPsCommandTest, TheFirstCallGeneratesAndOnlyAJobWithSettingsIsGenerated)
{
    Start();
    DWORD word = 0;
    EXPECT_EQ(Queue().GetState(), InsertionQueue::NewJob);
    EXPECT_EQ(Call(PSINJECT_BEGINSTREAM, word), S_OK);
    EXPECT_EQ(Queue().GetState(), InsertionQueue::Generated);
    Queue().Invalidate();
    EXPECT_EQ(Call(PSINJECT_PSADOBE, word), S_OK);
    EXPECT_EQ(Queue().GetState(), InsertionQueue::Generated);

    // A DEVMODE whose private part holds no settings entry: nothing is generated, the state stays.
    const host::CoreDevmode core(host::CoreDevmode::PostScriptCoreFeatures());
    // Built like the DEVMODE of BuildDevmode but without the step that writes the settings entry.
    host::JobDevmode bare(*plugin_, printer_, core, name_);
    devmode_ = bare.Bytes();
    // Guards the premise: if the plug-in's default DEVMODE came to hold the entry, the rest of the
    // test would prove nothing.
    ASSERT_FALSE(XDevmode(Devmode(), devmode_.size(), false).HasProperty(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES));
    StoreDevmode();
    // A generation is due now, so a state that is still MustRegenerate after the call shows that
    // it was skipped, not that it was unnecessary.
    Queue().Invalidate();
    EXPECT_EQ(Call(PSINJECT_PSADOBE, word), S_OK);
    EXPECT_EQ(Queue().GetState(), InsertionQueue::MustRegenerate);
}

// For these two formats the queue is neither generated nor sent, while the text that points write
// by themselves still appears.
TEST_F(RenPsCommandTest, EpsAndArchiveOutputGetNoQueuedTextButThePointsOwnWork)
{
    for (const int format : {VAL_PS_OUTPUT_EPS, VAL_PS_OUTPUT_ARCHIVE}) {
        SCOPED_TRACE(format);
        PrinterSetup setup;
        setup.capability = kPostScriptNegative;
        Start(setup);
        SetFeature(FEAT_MS_PS_OUTPUT_FORMAT, format);
        SetFeature(FEAT_MS_PS_NEGATIVE_IMAGE, VAL_NEGATIVE_ON);
        // Marks the job as spooled, so that ENDSTREAM has its Ctrl-D to write.
        pdev_->SetDwordProperty(PDEVPROP_SPOOL_TO_TEMP_FILE, 1);
        // One record for each stage of the job; any of these texts in the output would show that
        // the queue had been sent after all.
        Queue({PdlInsertion(900, Text("@PJL JOB\r\n"), PjlProloguePoint, REPEAT_ONCE_PER_JOB),
               PdlInsertion(901, Text("%stream\r\n"), PSINJECT_BEGINSTREAM, REPEAT_ONCE_PER_JOB),
               PdlInsertion(FEAT_MS_INTERNAL_PAPER_SIZE, Text("%media\r\n"), FeatureCodePoint, REPEAT_EVERY_PAGE),
               PdlInsertion(902, Text("%end\r\n"), PSINJECT_ENDSTREAM, REPEAT_ONCE_PER_JOB)});
        Queue().Invalidate();
        pdev_->SetPageCount(1);

        DWORD word = 0;
        for (DWORD index : {PSINJECT_BEGINSTREAM, PSINJECT_BEGINPROLOG, PSINJECT_BEGINSETUP, PSINJECT_ENDSETUP,
                            PSINJECT_BEGINPAGESETUP, PSINJECT_ENDPAGESETUP, PSINJECT_ENDSTREAM})
            EXPECT_EQ(Call(index, word), S_OK) << "point " << index;
        // BEGINSTREAM gives the product's command, ENDPAGESETUP the white fill and ENDSTREAM the
        // byte 4. The other four points leave nothing.
        EXPECT_EQ(Written(), kBeginStream + kNegativeFill + "\x04");
        EXPECT_EQ(Queue().GetState(), InsertionQueue::MustRegenerate) << "nothing generated";

        Restart();
    }
}

// The order at the start of the stream comes from the kind of record, not from its place in the
// queue, and a pass-through job gets the same output.
TEST_F(RenPsCommandTest, TheStreamStartsWithThePjlPartThenThePointsRecordsThenTheProductsCommand)
{
    struct Case {
        const char* name;
        bool passThrough;
    };
    for (const Case& c : {Case{"a job", false}, Case{"a pass-through job", true}}) {
        SCOPED_TRACE(c.name);
        PrinterSetup setup;
        // A product that closes the separator page's job when the job takes a ticket; this one takes none.
        setup.separatorFile = u"C:\\Windows\\System32\\pscript.sep";
        Start(setup);
        if (c.passThrough)
            pdev_->SetDwordProperty(PDEVPROP_PASS_THROUGH, 1);
        // The stream record is queued first on purpose, and the empty PJL record stands between
        // two that have text. The expected output still has both PJL texts in front, with nothing
        // between them.
        Queue({PdlInsertion(900, Text("%stream record\r\n"), PSINJECT_BEGINSTREAM, REPEAT_ONCE_PER_JOB),
               PdlInsertion(901, Text("\x1b%-12345X@PJL JOB\r\n"), PjlProloguePoint, REPEAT_ONCE_PER_JOB),
               PdlInsertion(902, ByteBuffer(), PjlProloguePoint, REPEAT_ONCE_PER_JOB),
               PdlInsertion(903, Text("@PJL ENTER LANGUAGE=POSTSCRIPT\r\n"), PjlProloguePoint, REPEAT_ONCE_PER_JOB)});
        pdev_->SetPageCount(1);

        DWORD word = 0;
        EXPECT_EQ(Call(PSINJECT_BEGINSTREAM, word), S_OK);
        EXPECT_EQ(word, 0u);
        EXPECT_EQ(Written(),
                  "\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n%stream record\r\n" + kBeginStream);
        // The product's command does not come from a queue record, so no repeat rule holds it back
        // and a second call writes it again.
        EXPECT_EQ(Call(PSINJECT_BEGINSTREAM, word), S_OK);
        EXPECT_EQ(Written(), kBeginStream) << "the records went out once";

        Restart();
    }
}

// Without the command nothing is left to write, which also shows that the generator of this
// product family queues no text for the start of the stream.
TEST_F(RenPsCommandTest, AProductWithoutBeginStreamCommandWritesOnlyTheQueuedText)
{
    PrinterSetup setup;
    setup.product.beginStream = false;
    Start(setup);
    DWORD word = 0;
    EXPECT_EQ(Call(PSINJECT_BEGINSTREAM, word), S_OK);
    EXPECT_EQ(word, 50u);
    EXPECT_EQ(Written(), "");
}

// The Ctrl-D depends on two PDEV properties: one that marks the job as spooled, and one that
// Command sets once the byte is out. The return word stays 50 even when the byte is written.
TEST_F(RenPsCommandTest, TheCtrlDOfASpooledJobIsWrittenOnce)
{
    Start();
    DWORD word = 0;
    EXPECT_EQ(Call(PSINJECT_ENDSTREAM, word), S_OK);
    EXPECT_EQ(Written(), "") << "a job sent straight to the printer ends without one";

    pdev_->SetDwordProperty(PDEVPROP_SPOOL_TO_TEMP_FILE, 0);  // present is what counts
    EXPECT_EQ(Call(PSINJECT_ENDSTREAM, word), S_OK);
    EXPECT_EQ(word, 50u);
    EXPECT_EQ(Written(), "\x04");
    // The mark is kept in the PDEV, so the next ENDSTREAM call finds it and writes nothing.
    std::int32_t sent = 0;
    EXPECT_TRUE(pdev_->GetDwordProperty(PDEVPROP_CTRL_D_SENT, sent));
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(Call(PSINJECT_ENDSTREAM, word), S_OK);
    EXPECT_EQ(Written(), "");
}

// The block redefines finalpage for N-up jobs whose sheets may differ in size. How often it is
// written depends on the page number and on the point the media records are queued for.
TEST_F(RenPsCommandTest, TheMixedSizeBlockPrecedesTheMediaRecordsOfAnNupPage)
{
    // Every expected text below is built from this constant, so its length is checked first to
    // catch a slip in the long literal.
    ASSERT_EQ(kMixedSizeBlock.size(), 205u);
    struct Case {
        const char* name;
        std::int32_t section;
        std::int32_t page;
        int nup;
        std::string expected;
    };
    // The records are A and B. After page 1, at FeatureCodePoint, both get a block of their own:
    // block A block B. At BEGINPAGESETUP, or on page 1, a single block stands before the pair:
    // block A B. With one page per sheet the output is plain AB.
    const Case cases[] = {
        {"feature-code media records after page 1: before each", FeatureCodePoint, 2, VAL_NUP_2,
         kMixedSizeBlock + "A" + kMixedSizeBlock + "B"},
        {"page set-up media records: once, while media is pending", PSINJECT_BEGINPAGESETUP, 2, VAL_NUP_2,
         kMixedSizeBlock + "AB"},
        {"feature-code media records on page 1: once, while media is pending", FeatureCodePoint, 1, VAL_NUP_2,
         kMixedSizeBlock + "AB"},
        {"one page per sheet: never", FeatureCodePoint, 2, VAL_NUP_1, "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        SetFeature(FEAT_MS_INTERNAL_NUP, c.nup);
        // The "-" record belongs to another point and sits between the two media records, so its
        // absence from the output shows that the queue is filtered by point.
        Queue({PdlInsertion(FEAT_MS_INTERNAL_PAPER_SIZE, Text("A"), c.section, REPEAT_EVERY_PAGE),
               PdlInsertion(501, Text("-"), PSINJECT_ENDPAGESETUP, REPEAT_EVERY_PAGE),
               PdlInsertion(FEAT_MEDIA_TYPE, Text("B"), c.section, REPEAT_EVERY_PAGE)});
        // Page 2 is set without page 1 having been played; the page number alone makes the
        // difference.
        pdev_->SetPageCount(c.page);
        DWORD word = 0;
        EXPECT_EQ(Call(PSINJECT_BEGINPAGESETUP, word), S_OK);
        EXPECT_EQ(word, 0u);
        EXPECT_EQ(Written(), c.expected);

        Restart();
    }
}

// The fill needs both the job's negative setting and a printer whose capability allows it; the
// second and third cases each take one of the two away. The return word is 0 in all three, so it
// does not tell whether anything was written.
TEST_F(RenPsCommandTest, NegativeOutputGetsAWhitePageWhereThePrinterCanPrintIt)
{
    struct Case {
        const char* name;
        std::uint64_t capability;
        int negative;
        std::string expected;
    };
    const Case cases[] = {
        {"negative on a printer for it", kPostScriptNegative, VAL_NEGATIVE_ON, kNegativeFill},
        {"negative on another printer", kPostScriptColor, VAL_NEGATIVE_ON, ""},
        {"positive", kPostScriptNegative, VAL_NEGATIVE_OFF, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterSetup setup;
        setup.capability = c.capability;
        Start(setup);
        SetFeature(FEAT_MS_PS_NEGATIVE_IMAGE, c.negative);
        pdev_->SetPageCount(1);
        DWORD word = 0;
        EXPECT_EQ(Call(PSINJECT_ENDPAGESETUP, word), S_OK);
        EXPECT_EQ(word, 0u);
        EXPECT_EQ(Written(), c.expected);

        Restart();
    }
}

// A record due once per generation serves as the probe: if it appears a second time, the queue has
// been generated again.
TEST_F(RenPsCommandTest, APageSizeOverrideRegeneratesAtItsPage)
{
    Start();
    // The queue counts as generated from here on, so page 1 shows just this record and none of the
    // generator's page code.
    Queue({PdlInsertion(700, Text("%per generation\r\n"), PSINJECT_BEGINPAGESETUP, REPEAT_ONCE_PER_GENERATION)});
    PlayPage(1);
    EXPECT_EQ(Written(), "%per generation\r\n");
    PlayPage(2);
    EXPECT_EQ(Written(), "") << "the queue is up to date";

    // Recorded for page 3 before that page is played. In points, 100 mm is 100 / 25.4 * 72 =
    // 283.46 and 150 mm is 425.20, which gives the 283 and 425 expected below.
    Queue().RecordInjectionPageSize(3, Dimension(100, Dimension::Millimeter), Dimension(150, Dimension::Millimeter));
    PlayPage(3);
    // Generated again, so due again, with the generator's page size of the new paper.
    const std::string written = Written();
    // rfind with position 0 matches at the start only, so this checks that the text begins with
    // the record.
    EXPECT_EQ(written.rfind("%per generation\r\n", 0), 0u) << written;
    EXPECT_NE(written.find("/PageSize [283 425]"), std::string::npos) << written;
    EXPECT_EQ(Queue().GetState(), InsertionQueue::Generated);
    EXPECT_TRUE(reports_.empty()) << reports_.front();
}

// A failed generation must cost nothing: no text is written, the record is not marked as sent, and
// the queue asks for a new generation, so that the same call can succeed later.
TEST_F(RenPsCommandTest, AGenerationThatFailsLeavesTheQueueForTheNextCallToRetry)
{
    Start();
    // The core publishes its helper: the settings are read through it.
    ASSERT_EQ(plugin_->PublishDriverInterface(&spool_), S_OK);
    // Lives on the stack, so the plug-in has to drop its references before the test ends; waiting
    // for the DisableDriver of TearDown would be too late.
    CoreHelperFailingWhileGenerating helper(Queue());
    ASSERT_EQ(plugin_->PublishDriverInterface(&helper), S_OK);
    Queue({PdlInsertion(800, Text("%page code\r\n"), PSINJECT_BEGINPAGESETUP, REPEAT_ONCE_PER_GENERATION)});
    // Keeps the record but makes a generation due, which is when the helper starts to fail.
    Queue().Invalidate();
    pdev_->SetPageCount(1);

    DWORD word = 0;
    EXPECT_EQ(Call(PSINJECT_BEGINPAGESETUP, word), E_FAIL);
    // Call preset the word to 12345, so the 50 was written by Command before the generation
    // failed.
    EXPECT_EQ(word, 50u) << "the return word keeps its last value";
    EXPECT_EQ(Written(), "");
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_.front().find("RenPs::Command"), std::string::npos) << reports_.front();
    EXPECT_EQ(Queue().GetState(), InsertionQueue::MustRegenerate);
    ASSERT_EQ(Queue().GetInsertions().size(), 1u);
    EXPECT_FALSE(Queue().GetInsertions().front().emitted);

    // Same helper, same queue and same point as before, so the success below comes from the retry
    // alone.
    helper.failing = false;
    EXPECT_EQ(Call(PSINJECT_BEGINPAGESETUP, word), S_OK);
    EXPECT_EQ(word, 0u);
    // The test's record first, then the generator's own page code.
    const std::string written = Written();
    EXPECT_EQ(written.rfind("%page code\r\n", 0), 0u) << written;
    EXPECT_NE(written.find("%%BeginFeature: *PageSize "), std::string::npos) << written;
    EXPECT_EQ(Queue().GetState(), InsertionQueue::Generated);
    EXPECT_TRUE(Queue().GetInsertions().front().emitted);
    // Gives back the references taken by PublishDriverInterface while the helper still exists; the
    // next line checks that none is left.
    EXPECT_EQ(plugin_->DisableDriver(), S_OK);
    EXPECT_EQ(helper.References(), 0);
}

// When the workflow library answers the call itself, its result and return word are passed on and
// Command does nothing more. A failure counts as an answer just as success does.
TEST_F(RenPsCommandTest, TheWorkflowLibrarysOwnCommandTakesTheCallWhenItAnswers)
{
    struct Case {
        const char* name;
        HRESULT answer;
    };
    for (const Case& c : {Case{"success", S_OK}, Case{"failure", E_FAIL}}) {
        SCOPED_TRACE(c.name);
        PrinterSetup setup;
        // The simulated library takes its answer from this printer value.
        setup.printerData.push_back(DwordValue(u"WorkflowOnCommand", static_cast<DWORD>(c.answer)));
        Start(setup);
        Queue({PdlInsertion(900, Text("%queued\r\n"), PSINJECT_BEGINSTREAM, REPEAT_ONCE_PER_JOB)});
        // With a record waiting and a generation due, the empty output and the unchanged state
        // show that the queue was not touched.
        Queue().Invalidate();
        DWORD word = 0;
        SetLastError(0);
        EXPECT_EQ(Call(PSINJECT_BEGINSTREAM, word), c.answer);
        EXPECT_EQ(word, 0u) << "the library's return word";
        EXPECT_EQ(Written(), "");
        EXPECT_EQ(Queue().GetState(), InsertionQueue::MustRegenerate);

        Restart();
    }
}

// The printer is installed twice: first to obtain an ordinary DEVMODE for it, then with those
// bytes as the data the library hands back.
TEST_F(RenPsCommandTest, TheWorkflowLibrarysCommandDataIsTheDevmodeOfTheCall)
{
    // The PDEV's DEVMODE asks for EPS, the library's for ordinary output: the library's counts.
    PrinterSetup setup;
    InstallPrinter(setup);
    BuildDevmode();
    // A copy, because SetFeature changes devmode_ in place further down.
    const std::vector<std::uint8_t> ordinary = devmode_;
    Restart();
    platform::PrinterDataValue commandData;
    commandData.name = u"WorkflowCommandData";
    commandData.type = REG_BINARY;
    commandData.data = ordinary;
    setup.printerData.push_back(commandData);
    InstallPrinter(setup);
    // BuildDevmode is not repeated: devmode_ still holds the bytes from before Restart, and just
    // the PDEV's side is switched to EPS.
    BuildPdev();
    SetFeature(FEAT_MS_PS_OUTPUT_FORMAT, VAL_PS_OUTPUT_EPS);

    Queue({PdlInsertion(900, Text("%queued\r\n"), PSINJECT_BEGINSTREAM, REPEAT_ONCE_PER_JOB)});
    Queue().Invalidate();
    DWORD word = 0;
    EXPECT_EQ(Call(PSINJECT_BEGINSTREAM, word), S_OK);
    // With the EPS DEVMODE the output would be the product's command alone and the state would
    // stay MustRegenerate. The queued text and the finished generation show that the library's
    // DEVMODE decided.
    EXPECT_EQ(Written(), "%queued\r\n" + kBeginStream);
    EXPECT_EQ(Queue().GetState(), InsertionQueue::Generated);
}

// Without the library, records queued for the called points themselves are still sent. The PJL
// record, which the stream-start block would write, stays behind, and so does the product's
// command.
TEST_F(RenPsCommandTest, WithoutAWorkflowLibraryNothingIsGeneratedButQueuedTextStillGoesOut)
{
    PrinterSetup setup;
    setup.workflowLibrary = false;
    Start(setup);
    Queue({PdlInsertion(900, Text("@PJL JOB\r\n"), PjlProloguePoint, REPEAT_ONCE_PER_JOB),
           PdlInsertion(901, Text("%stream\r\n"), PSINJECT_BEGINSTREAM, REPEAT_ONCE_PER_JOB),
           PdlInsertion(902, Text("%page\r\n"), PSINJECT_BEGINPAGESETUP, REPEAT_EVERY_PAGE)});
    // Leaves a generation due throughout; the check of the state at the end shows that none of the
    // three calls ran it.
    Queue().Invalidate();
    pdev_->SetPageCount(1);
    DWORD word = 0;
    EXPECT_EQ(Call(PSINJECT_BEGINSTREAM, word), S_OK);
    EXPECT_EQ(Written(), "%stream\r\n") << "no stream-start block, no product command";
    EXPECT_EQ(Call(PSINJECT_BEGINPAGESETUP, word), S_OK);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(Written(), "%page\r\n");
    EXPECT_EQ(Call(PSINJECT_BEGINPROLOG, word), S_OK);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(Queue().GetState(), InsertionQueue::MustRegenerate);
    EXPECT_TRUE(reports_.empty()) << reports_.front();
}

// Both values that mean "no handle" end the call early with success and a word of 50. The state
// stays NewJob, so not even the first generation is started.
TEST_F(RenPsCommandTest, APrinterHandleOfNoneAnswersAtOnce)
{
    Start();
    for (HANDLE none : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        // Changes the handle in the DEVOBJ only; printer_ keeps the real one, which TearDown
        // closes.
        pdevobj_.hPrinter = none;
        DWORD word = 0;
        EXPECT_EQ(Call(PSINJECT_BEGINSTREAM, word), S_OK);
        EXPECT_EQ(word, 50u);
    }
    EXPECT_EQ(Queue().GetState(), InsertionQueue::NewJob);
    EXPECT_EQ(Written(), "");
}

// Broken input must come back as E_FAIL with exactly one report that names Command and the cause,
// never as an exception that leaves the plug-in.
TEST_F(RenPsCommandTest, ABrokenCallFailsWithAReportAndWritesNothing)
{
    Start();
    struct Case {
        const char* name;
        // Run inside the loop after BuildPdev, so it acts on the PDEV made for its own case and
        // not on the one that existed when the table was built.
        std::function<void()> breakIt;
        const char* reportNames;
    };
    const Case cases[] = {
        {"no DEVMODE in the PDEV", [&] { pdev_->ClearProperties(); }, "no valid DEVMODE"},
        {"a DEVMODE cut short", [&] {
             // The first 300 bytes, so the size stored with the property no longer fits what the
             // DEVMODE header says about itself.
             std::vector<std::uint8_t> shortCopy(devmode_.begin(), devmode_.begin() + 300);
             pdev_->SetProperty(PDEVPROP_PUBLIC_DEVMODE, ByteBuffer(shortCopy.data(), shortCopy.size()));
         }, "no valid DEVMODE"},
        {"no core driver interface", [&] {
             pdev_->SetDriverInterface(nullptr);
             // The record gives the call something to write, which is where the missing interface
             // is noticed.
             Queue({PdlInsertion(900, Text("%x\r\n"), PSINJECT_PSADOBE, REPEAT_ONCE_PER_JOB)});
         }, "no core driver interface"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the previous case broke.
        BuildPdev();
        c.breakIt();
        // Makes the count of one below refer to this case alone.
        reports_.clear();
        DWORD word = 0;
        EXPECT_EQ(Call(PSINJECT_PSADOBE, word), E_FAIL);
        ASSERT_EQ(reports_.size(), 1u);
        EXPECT_NE(reports_.front().find("RenPs::Command"), std::string::npos) << reports_.front();
        EXPECT_NE(reports_.front().find(c.reportNames), std::string::npos) << reports_.front();
        EXPECT_EQ(Written(), "");
    }

    reports_.clear();
    // First a call without a place for the return word, then one that lacks the DEVOBJ as well.
    // Both are reported, which makes the two reports counted below.
    EXPECT_EQ(plugin_->Command(&pdevobj_, PSINJECT_PSADOBE, nullptr, 0, nullptr), E_FAIL);
    EXPECT_EQ(plugin_->Command(nullptr, PSINJECT_PSADOBE, nullptr, 0, nullptr), E_FAIL);
    EXPECT_EQ(reports_.size(), 2u);
}

}  // namespace
