/*
 * Sets up a printer in a temporary state folder, builds its job DEVMODE and PDEV, and runs the
 * plug-in's insertion code against them. Install or InstallExample must come first, since both end
 * in BuildDevmodeAndPdev, which opens the printer and fills the members the other methods use.
 * Settings then go into the DEVMODE bytes, which the PDEV is handed again. Play and PlayDocument
 * drive the plug-in through Command and return what reached the spool, while Generate runs the
 * generation steps directly and QueuedStream reads their result from the queue. The free functions
 * at the end build settings and examine streams.
 */
#include "GeneratorTestBed.h"

#include "printer/Printer.h"

#include "devmode/OemDevmode.h"

#include "host/CoreDevmode.h"
#include "host/CoreFeatures.h"
#include "host/CorePostScript.h"
#include "host/JobDevmode.h"
#include "host/JobSettings.h"
#include "host/PrinterInstaller.h"

#include "platform/Kernel.h"
#include "platform/Registry.h"
#include "platform/State.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/PersistentAttributes.h"
#include "t2util/Printer.h"
#include "t2util/ProductData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

using namespace DataModelIds;

// The message sink is a static function without a context argument, so it reaches the bed through
// this pointer. A second bed would take over the reports of the first, so only one may live at a
// time.
GeneratorTestBed* GeneratorTestBed::current_ = nullptr;

// Ends with a newline, so that whatever is inserted after it starts a line of its own.
const std::string GeneratorTestBed::kDocument =
    "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n/Helvetica findfont 12 scalefont setfont\n"
    "72 720 moveto (page) show showpage\n%%EOF\n";

// Answers from the maps that a test fills; a bin that is not in them counts as VAL_UNSPECIFIED
// rather than an error.
ValueId GeneratorTestBed::TrayServices::GetTrayValueId(int bin)
{
    const auto found = trayOfBin.find(bin);
    return ValueId(found != trayOfBin.end() ? found->second : VAL_UNSPECIFIED);
}

DataModelIds::tagValueEnum GeneratorTestBed::TrayServices::GetTrayMediaTypeEnum(const ValueId& tray)
{
    const auto found = mediaTypeOfTray.find(tray.GetNumber());
    return static_cast<tagValueEnum>(found != mediaTypeOfTray.end() ? found->second : VAL_UNSPECIFIED);
}

// A tray without an entry gives 0. The flag is ignored, so both of its values get the same answer.
int GeneratorTestBed::TrayServices::GetMsTrayId(const ValueId& tray, bool)
{
    const auto found = binOfTray.find(tray.GetNumber());
    return found != binOfTray.end() ? found->second : 0;
}

void GeneratorTestBed::CollectReport(const CXString& report, bool)
{
    if (current_ != nullptr)
        current_->reports_.push_back(report.ToUtf8());
}

// The state folder is set before the plug-in is made, so nothing the plug-in does can touch
// another state. The driver folder is created here because Install writes the product data file
// into it and does not check that it exists.
GeneratorTestBed::GeneratorTestBed()
{
    current_ = this;
    oldSink_ = TalvoException::SetMessageSink(&CollectReport);
    platform::SetStateDirectory(state_.String());
    std::filesystem::create_directories(state_.Path() / "spool" / "drivers" / "x64" / "3");
    plugin_ = new RenPs;
}

// Takes things down from the user to the used: the plug-in was given helper_ and spool_, so it is
// released before the helper goes, and the printer handle is closed after them. The null checks
// let a bed that was never installed, or whose installation threw halfway, be destroyed too. The
// old message sink comes back before current_ is cleared.
GeneratorTestBed::~GeneratorTestBed()
{
    workflow_.Unload();
    if (plugin_ != nullptr) {
        plugin_->DisableDriver();
        plugin_->Release();
    }
    pdev_.reset();
    if (helper_)
        helper_->Unbind(&devmode_);
    helper_.reset();
    if (printer_ != nullptr)
        ClosePrinter(printer_);
    platform::SetStateDirectory("");
    TalvoException::SetMessageSink(oldSink_);
    current_ = nullptr;
}

// The product reaches the plug-in as a JSON file among the driver's dependent files. Its texts go
// in without escaping, so they must already be valid inside JSON, and commands must hold the ready
// elements of an array.
void GeneratorTestBed::Install(const Product& product, const std::vector<platform::PrinterDataValue>& printerData,
                               const std::u16string& separatorFile)
{
    // A tcptLevel that is not empty goes into TCPT_SUPPORT as it stands; otherwise tcpt picks
    // "1.0" or "0.0". The tcptSupported predicate follows tcpt alone, so a level of "2.0" with
    // tcpt off still gives false there.
    std::string json = "{\"formatVersion\": 1, \"productId\": \"" + product.id +
                       "\", \"controllerFamily\": " + std::to_string(product.family) +
                       ", \"modelName\": \"Generator Test Model\", \"info\": {\"TCPT_SUPPORT\": \"" +
                       (!product.tcptLevel.empty() ? product.tcptLevel : product.tcpt ? "1.0" : "0.0") + "\"}, \"infoTypes\": {\"14\": \"" + product.color +
                       "\"}, \"predicates\": {\"tcptSupported\": " + (product.tcpt ? "true" : "false") +
                       ", \"usesForeignApi\": " + (product.foreignApi ? "true" : "false") + "}";
    if (!product.commands.empty())
        json += ", \"commands\": [" + product.commands + "]";
    json += "}";
    std::ofstream(state_.Path() / "spool" / "drivers" / "x64" / "3" / "generatorproductdata.json", std::ios::binary)
        << json;

    platform::PrinterDriverInstallation driver;
    driver.name = u"Generator Test Driver";
    driver.driverPath = u"PSCRIPT5.DLL";
    // The first name must match the file written above, or the driver would list product data that
    // does not exist.
    driver.dependentFiles = {u"generatorproductdata.json", u"t2wftuQK.dll"};
    platform::InstallPrinterDriver(driver);

    platform::PrinterInstallation printer;
    printer.name = u"Generator Printer";
    printer.port = u"FILE:";
    printer.driverName = driver.name;
    printer.separatorFile = separatorFile;
    printer.printerData = printerData;
    platform::PrinterDataValue capability;
    capability.name = u"XDriverCapability";
    capability.type = REG_QWORD;
    // Stores the number with its lowest byte first, as a REG_QWORD is laid out: 0x0102 becomes 02
    // 01 and six zero bytes.
    for (int i = 0; i < 8; ++i)
        capability.data.push_back(static_cast<BYTE>(product.capability >> (8 * i)));
    printer.printerData.push_back(capability);
    platform::InstallPrinter(printer);
    // A PostScript driver reaches the duplex through its core, as the printer definitions offer it.
    host::CoreFeatureTable core = host::CoreDevmode::PostScriptCoreFeatures();
    core.features.push_back({"Duplex", {"None", "DuplexNoTumble", "DuplexTumble"}, "None"});
    BuildDevmodeAndPdev(printer.name, core);
}

void GeneratorTestBed::InstallExample(const std::string& name)
{
    // The same definition folder gives both the installed printer and the core's features, so the
    // DEVMODE offers what the printer was defined with.
    const std::filesystem::path folder = std::filesystem::path(RENPS_SOURCE_DIR) / "examples" / "printers" / name;
    const host::PrinterInstaller::Installed installed = host::PrinterInstaller::Install(folder.string());
    BuildDevmodeAndPdev(installed.printerName, host::CoreFeaturesOfDefinition(folder.string()));
}

// The order matters: the printer is opened first because the job's DEVMODE needs its handle, the
// DEVMODE is completed before the PDEV receives it, and the PDEV exists before the product data is
// handed to it. A step that fails throws, since no test could say anything useful after it.
void GeneratorTestBed::BuildDevmodeAndPdev(const std::u16string& printerName, host::CoreFeatureTable coreFeatures)
{
    printerName_ = printerName;
    std::u16string opened = printerName;
    if (!OpenPrinterW(opened.data(), &printer_, nullptr))
        throw std::runtime_error("the test printer does not open");
    // The core publishes its interfaces first: the plug-in reads the core's settings through them.
    helper_ = std::make_unique<host::CoreHelper>(coreFeatures);
    if (plugin_->PublishDriverInterface(&spool_) != S_OK || plugin_->PublishDriverInterface(helper_.get()) != S_OK)
        throw std::runtime_error("the plug-in does not take the core's interfaces");
    const host::CoreDevmode core(coreFeatures);
    host::JobDevmode job(*plugin_, printer_, core, printerName_);
    devmode_ = job.Bytes();
    // As for a PDEV, the job's DEVMODE is the core's current one: what the plug-in asks or changes
    // by keyword is the job's.
    helper_->Bind(&devmode_);
    // The default settings are added to the finished DEVMODE, so a test that calls no SetSettings
    // still finds the plug-in's property in it.
    XDevmode writer(reinterpret_cast<DEVMODEW*>(devmode_.data()), devmode_.size(), false);
    if (!writer.SetPropertyAndWrite(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES,
                                    PersistentAttributes().GetPersistentAttributesState()))
        throw std::runtime_error("the job's settings do not fit the DEVMODE");

    pdev_ = std::make_unique<XOemPdevPs>();
    pdev_->SetDriverInterface(&spool_);
    StoreDevmode();
    pdevobj_ = {};
    pdevobj_.dwSize = sizeof(DEVOBJ);
    pdevobj_.pdevOEM = AsPdevOem(pdev_.get());
    pdevobj_.hPrinter = printer_;
    // Points into the bytes of devmode_, so the vector must not be resized after this; the setters
    // change its content in place.
    pdevobj_.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode_.data());
    if (!workflow_.Initialize(printer_))
        throw std::runtime_error("the test printer's workflow library does not load");
    pdev_->SetProductData(workflow_.GetProductDataObj());
}

void GeneratorTestBed::SetDeviceSettings(const AttributeBytesIndexedList& settings)
{
    ::Printer printer(printer_);
    DeviceSettingsManager(printer).StoreDeviceSettings(settings);
}

// Writes the value with its lowest byte first, so 0x0102 becomes 02 01 00 00, and then loads the
// workflow library anew. The PDEV gets the new product data object, as the one it held belonged to
// the library object just unloaded.
void GeneratorTestBed::SetPrinterDword(const std::u16string& name, DWORD value)
{
    std::u16string valueName = name;
    BYTE data[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                    static_cast<BYTE>(value >> 24)};
    if (SetPrinterDataW(printer_, valueName.data(), REG_DWORD, data, sizeof(data)) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write the test printer's data");
    // The workflow library reads its answers when its object is made.
    workflow_.Unload();
    if (!workflow_.Initialize(printer_))
        throw std::runtime_error("the test printer's workflow library does not load");
    pdev_->SetProductData(workflow_.GetProductDataObj());
}

void GeneratorTestBed::StoreDevmode()
{
    pdev_->SetProperty(PDEVPROP_PUBLIC_DEVMODE, ByteBuffer(devmode_.data(), devmode_.size()));
}

// The PDEV is given the bytes again after the write, so that its stored DEVMODE and the one in
// devmode_ agree.
void GeneratorTestBed::SetSettings(const AttributeBytesIndexedList& settings)
{
    host::JobSettings::Write(reinterpret_cast<DEVMODEW*>(devmode_.data()), devmode_.size(), settings);
    StoreDevmode();
}

AttributeBytesIndexedList GeneratorTestBed::ReadSettings()
{
    return host::JobSettings::Read(reinterpret_cast<DEVMODEW*>(devmode_.data()), devmode_.size());
}

// The spool keeps growing over the bed's life, so each part is cut out by its offset. If it held
// 500 bytes and the first two points add 200, they are bytes 500 to 699 and the end part starts at
// 700. The document is put between them in the returned text only and is not spooled.
std::string GeneratorTestBed::Play()
{
    const std::size_t start = spool_.Spooled().size();
    auto call = [&](DWORD point) {
        DWORD word = 0;
        const HRESULT answer = plugin_->Command(&pdevobj_, point, nullptr, 0, &word);
        // E_NOTIMPL counts as a good answer too. Another answer fails the test, but the remaining
        // points are still played.
        EXPECT_TRUE(answer == S_OK || answer == E_NOTIMPL) << "point " << point << ": " << std::hex << answer;
    };
    pdev_->SetPageCount(0);
    call(PSINJECT_BEGINSTREAM);
    call(PSINJECT_PSADOBE);
    std::string stream(spool_.Spooled().begin() + static_cast<std::ptrdiff_t>(start), spool_.Spooled().end());
    stream += kDocument;
    const std::size_t end = spool_.Spooled().size();
    pdev_->SetPageCount(1);
    call(PSINJECT_ENDSTREAM);
    stream.append(spool_.Spooled().begin() + static_cast<std::ptrdiff_t>(end), spool_.Spooled().end());
    return stream;
}

// Unlike Play, this writes the core's own text to the same spool, so insertions land between the
// document's sections and one offset is enough to cut out the stream. With 0 pages the prolog,
// setup and trailer remain.
std::string GeneratorTestBed::PlayDocument(int pages)
{
    const std::size_t start = spool_.Spooled().size();
    auto call = [&](DWORD point) {
        DWORD word = 0;
        const HRESULT answer = plugin_->Command(&pdevobj_, point, nullptr, 0, &word);
        EXPECT_TRUE(answer == S_OK || answer == E_NOTIMPL) << "point " << point << ": " << std::hex << answer;
    };
    auto core = [&](const std::string& text) {
        DWORD written = 0;
        spool_.DrvWriteSpoolBuf(&pdevobj_, const_cast<char*>(text.data()), static_cast<DWORD>(text.size()), &written);
    };
    pdev_->SetPageCount(0);
    call(PSINJECT_BEGINSTREAM);
    call(PSINJECT_PSADOBE);
    core("%!PS-Adobe-3.0\r\n%%Title: Report\r\n%%LanguageLevel: 2\r\n");
    call(PSINJECT_COMMENTS);
    core("%%EndComments\r\n%%BeginProlog\r\n");
    call(PSINJECT_BEGINPROLOG);
    core(host::coreps::Prolog());
    call(PSINJECT_ENDPROLOG);
    core("%%EndProlog\r\n%%BeginSetup\r\n");
    call(PSINJECT_BEGINSETUP);
    core("featurebegin{\r\n%%BeginFeature: *PageSize A4\r\n<</PageSize [595 842] /ImagingBBox null>> setpagedevice\r\n"
         "%%EndFeature\r\n}featurecleanup\r\n");
    call(PSINJECT_ENDSETUP);
    core("%%EndSetup\r\n");
    for (int page = 1; page <= pages; ++page) {
        // Set before the page's first point, so that the plug-in sees the number of the page being
        // written; after the last page it stays at the total for the end of the stream.
        pdev_->SetPageCount(page);
        const std::string number = std::to_string(page);
        core("%%Page: " + number + " " + number + "\r\n%%BeginPageSetup\r\n");
        call(PSINJECT_BEGINPAGESETUP);
        // Moves the origin to the top left of the A4 page and turns the y axis down, in units of
        // 1/600 inch. The rectangle of 4958 by 7016 below then covers about 595 by 842 points, the
        // whole page.
        core("/pagesave save def\r\n0 842 translate 72 600 div 72 600 div neg scale\r\n");
        call(PSINJECT_ENDPAGESETUP);
        core("%%EndPageSetup\r\n0 0 4958 7016 rectfill\r\n");
        call(PSINJECT_SHOWPAGE);
        core("showpage\r\npagesave restore\r\n%%PageTrailer\r\n");
    }
    core("%%Trailer\r\n%%Pages: " + std::to_string(pages) + "\r\n%%EOF\r\n");
    call(PSINJECT_ENDSTREAM);
    return std::string(spool_.Spooled().begin() + static_cast<std::ptrdiff_t>(start), spool_.Spooled().end());
}

// Made over the present bytes at each call, so it reflects the settings written before it.
std::unique_ptr<XDevmode> GeneratorTestBed::Reader()
{
    return std::make_unique<XDevmode>(reinterpret_cast<DEVMODEW*>(devmode_.data()), devmode_.size(), true);
}

std::unique_ptr<MsFeatureManager> GeneratorTestBed::Accessor(XDevmode& reader, ApplicationFeatureServices* services)
{
    std::unique_ptr<MsFeatureManager> features;
    CreateMsFeatureManager(features, printer_, &reader, 3, helper_.get(), services);
    return features;
}

std::unique_ptr<GeneratorTestBed::TrayServices> GeneratorTestBed::MakeTrayServices()
{
    return std::make_unique<TrayServices>(workflow_.GetProductDataObj(), workflow_.GetProductStringLoader(),
                                          reinterpret_cast<DEVMODEW*>(devmode_.data()), printer_, nullptr);
}

// Takes the steps in the order that the generation test expects of Command, but lets a test choose
// the user name and services and look at the code object before the generation ends. An exception
// reaches the caller instead of becoming an E_FAIL answer.
void GeneratorTestBed::Generate(const CXString& userName, ApplicationFeatureServices* services,
                                const std::function<void(TPSInsertionCode&)>& inspect)
{
    // The reader is declared before the feature manager that is given its address, so it is
    // destroyed after it.
    std::unique_ptr<XDevmode> reader = Reader();
    std::unique_ptr<MsFeatureManager> features = Accessor(*reader, services);
    InsertionQueue& queue = Queue();
    const HANDLE printer = printer_;
    XOemPdevPs& pdev = *pdev_;
    queue.BeginGeneration();
    try {
        // With a page sequence in effect the core is set to one uncollated copy, before Initialize
        // and the generators are handed the features.
        if (pdev.GetPageSequenceState().IsInEffect()) {
            features->SetMsIntegerFeatureValue(FEAT_MS_COPIES, 1);
            features->SetMsOptionFeatureValue(FEAT_MS_COLLATION, VAL_UNCOLLATED);
        }
        const ProductData& product = *workflow_.GetProductDataObj();
        const CXString id = product.GetPrinterProductUniqueId();
        // True on the foreign API or for one of the listed products: PM20 gets the hold header,
        // PM30 only with the foreign API.
        bool pjl = product.UsesForeignAPI();
        for (const char16_t* pjlProduct : {u"PM22", u"PM21", u"PM20", u"PM19", u"PM18"})
            pjl = pjl || id.Compare(pjlProduct) == 0;
        TPSInsertionCode code(workflow_.GetWorkflowPtr());
        code.Initialize(printer, pdev, *reader, *features, queue, userName, services);
        const int family = product.GetControllerFamily(true);
        // Print ticket support is asked first and so wins over the family. PM12 is matched by its
        // id, since its family alone would not give it a job start.
        if (product.IsTCPTSupported()) {
            code.GenerateFamilyFeatures(printer, pdev, *reader, *features, queue);
        } else if (family == VAL_CONTROLLER_FAMILY_MO || family == VAL_CONTROLLER_FAMILY_CORVALEN ||
                   id.Compare(u"PM12") == 0) {
            code.WritePjlJobStart(printer, pdev, *reader, *features, queue);
            code.WriteBeginComment(printer, pdev, *reader, *features, queue, pjl);
            if (pjl)
                code.AddPjlHoldHeader(printer, pdev, *reader, *features, queue);
            code.GenerateFamilyFeatures(printer, pdev, *reader, *features, queue);
            code.WriteEndComment(printer, pdev, *reader, *features, queue, pjl);
        } else {
            code.GenerateFamilyFeatures(printer, pdev, *reader, *features, queue);
        }
        // Inside the try block, so a throwing inspection also aborts the generation.
        if (inspect)
            inspect(code);
    } catch (...) {
        queue.AbortGeneration();
        throw;
    }
    queue.EndGeneration();
}

// Builds the stream from the queue's records without calling Command, in the order in which the
// points would come. Records for points not named here, such as those of the setup section, are
// left out.
std::string GeneratorTestBed::QueuedStream()
{
    std::string stream;
    const auto add = [&](std::int32_t point) {
        for (const PdlInsertion& record : Queue().GetInsertions()) {
            if (InsertionQueue::InsertionMatchesPoint(point, record.section))
                stream.append(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
        }
    };
    add(PjlProloguePoint);
    add(PSINJECT_BEGINSTREAM);
    add(PSINJECT_PSADOBE);
    stream += kDocument;
    add(PSINJECT_ENDSTREAM);
    return stream;
}

// Each line keeps its newline and a rest without one becomes the last line: "a\nb" gives "a\n" and
// "b". Empty text gives no lines.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return lines;
}

AttributeBytesIndexedList Collection(std::initializer_list<std::pair<std::int32_t, std::int32_t>> options)
{
    AttributeBytesIndexedList list;
    for (const auto& [feature, value] : options)
        list.SetOptionValue(AttributeBytesFeatureId(feature), static_cast<DataModelIds::tagValueEnum>(value));
    return list;
}

// Keeps the order of the values; an empty list stores a collection without items.
void Options(AttributeBytesIndexedList& settings, std::int32_t feature, std::vector<std::int32_t> values)
{
    std::vector<AttributeBytesValue> items;
    for (std::int32_t value : values)
        items.push_back(AttributeBytesValue::FromOption(static_cast<DataModelIds::tagValueEnum>(value)));
    settings.SetIndexedCollection(AttributeBytesFeatureId(feature), std::move(items));
}

// Walks the calls from the end and passes over those of other procsets or without operands. When
// none is left the answer is the empty text.
std::string LastRequest(const printer::RunResult& run, const std::string& key)
{
    const std::vector<printer::Call> calls = run.CallsOf(key);
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        if (it->procset == "pagedevice" && !it->operands.empty())
            return it->operands.front();
    }
    return {};
}

// The dmFields bit goes with the value, since a DEVMODE member counts as set only when its bit is
// on.
void GeneratorTestBed::SetDuplex(short duplex)
{
    auto* devmode = reinterpret_cast<DEVMODEW*>(devmode_.data());
    devmode->dmDuplex = duplex;
    devmode->dmFields |= DM_DUPLEX;
}

// Judges each text by its first occurrence, so one that also stands before the setup section
// fails. The ASSERT leaves only this function, and the calling test goes on.
void ExpectEachInSetup(const std::string& stream, const std::vector<std::string>& texts)
{
    const std::size_t setup = stream.find("%%BeginSetup");
    ASSERT_NE(setup, std::string::npos);
    const std::size_t endSetup = stream.find("%%EndSetup");
    for (const std::string& text : texts) {
        const std::size_t at = stream.find(text);
        EXPECT_NE(at, std::string::npos) << text;
        EXPECT_GT(at, setup) << text;
        EXPECT_LT(at, endSetup) << text;
    }
}
