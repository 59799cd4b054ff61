// Fuzz target for the escape hook: random escape codes (mostly the private ones and the escapes the
// hook looks into), random input and output sizes and bytes, null buffers, with the PDEV of an
// example printer enabled through RenPs::EnablePDEV, and without a PDEV.
//
// The input: byte 0 the flags below, bytes 1 to 4 the code (or with kPickCode, byte 1 picks one of
// kCodes), bytes 5 and 6 the output size, the rest the escape's input, in a buffer of exactly its
// size.
// Contract: never a crash, nothing read or written outside the buffers, within the memory limits;
// the hook never throws; without a PDEV it answers 0 and calls nothing; the input is never written;
// the core driver gets an escape with the application's own buffers and its answer is returned;
// what the hook answers itself is never E_NOTIMPL; the page count is as it was; no key the driver
// keeps changes, and a property a client sets holds the bytes it announced; every page size kept
// from an injection fits the DEVMODE's paper fields; the level, raw mode and pass-through answers are
// what the PDEV says.
#include "EscapeHookFuzz.h"

#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "pdev/PdevProperties.h"
#include "renps/frame/HookTable.h"
#include "renps/frame/InjectedPageSize.h"
#include "renps/frame/PrivateEscapes.h"
#include "renps/frame/RenPs.h"
#include "renps/frame/XOemPdevPs.h"
#include "renps/queue/InsertionQueue.h"

#include "host/CoreDevmode.h"
#include "host/CoreDriver.h"
#include "host/JobDevmode.h"
#include "host/PrinterInstaller.h"

#include "platform/Ddi.h"
#include "platform/Spooler.h"
#include "platform/State.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"
#include "t2util/LittleEndian.h"
#include "t2util/PersistentAttributes.h"
#include "t2util/TalvoException.h"

#include "TestFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace DataModelIds;
using namespace escapefuzz;

[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "escape hook fuzz: %s\n", what);
    std::abort();
}

// What the fake core driver answers, and the escape it got last.
constexpr ULONG kCoreAnswer = 0x1234;
struct CoreCall {
    bool made = false;
    ULONG code = 0;
    ULONG inSize = 0;
    const void* in = nullptr;
    ULONG outSize = 0;
    void* out = nullptr;
};
CoreCall lastCoreCall;

ULONG CoreEscape(SURFOBJ*, ULONG code, ULONG inSize, PVOID in, ULONG outSize, PVOID out)
{
    lastCoreCall = {true, code, inSize, in, outSize, out};
    return kCoreAnswer;
}

void QuietReport(const CXString&, bool) {}

// The job's settings: one of each kind the attribute queries read, and the document paper.
void WriteSettings(std::vector<std::uint8_t>& devmode)
{
    AttributeBytesIndexedList settings;
    settings.SetIntegerValue(FEAT_COPY_COUNT, 2);
    settings.SetOptionValue(FEAT_COLLATION, VAL_COLLATED);
    settings.SetBooleanValue(FEAT_BOOKLET, false);
    AttributeBytesIndexedList media;
    media.SetPaperSizeValues(FEAT_MEDIA_SIZE, Dimension(210, Dimension::Millimeter),
                             Dimension(297, Dimension::Millimeter));
    media.SetOptionValue(FEAT_PAGE_SIZE, VAL_PAGE_SIZE_A4);
    AttributeBytesIndexedList paper;
    paper.SetCollection(FEAT_MEDIA, media);
    settings.SetCollection(FEAT_DOCUMENT_PAPER, paper);
    PersistentAttributes document;
    document.SetAttributeBytesListForNameSpace(PersistentAttributes::GetDataModelDocPropNameSpaceId(), settings);
    XDevmode writer(reinterpret_cast<DEVMODEW*>(devmode.data()), devmode.size(), false);
    writer.SetProperty(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES, document.GetPersistentAttributesState());
    if (!writer.WriteBack(false))
        Broken("the job's settings do not fit its DEVMODE");
}

// An example printer, installed in a state folder of the run's own, and one PDEV enabled for it
// through the plug-in object, with a core driver that supplies only its DrvEscape.
class Bed {
public:
    Bed()
    {
        oldSink_ = TalvoException::SetMessageSink(&QuietReport);
        platform::SetStateDirectory(state_.String());
        try {
            const host::PrinterInstaller::Installed installed =
                host::PrinterInstaller::Install(RENPS_SOURCE_DIR "/examples/printers/family-8432-basic");
            name_ = installed.printerName;
        } catch (const std::exception& fault) {
            std::fprintf(stderr, "escape hook fuzz: %s\n", fault.what());
            Broken("the example printer does not install");
        }
        std::u16string name = name_;
        if (!OpenPrinterW(name.data(), &printer_, nullptr))
            Broken("the example printer does not open");
        plugin_ = new RenPs;
        if (plugin_->PublishDriverInterface(&spool_) != S_OK)
            Broken("the plug-in does not take the core's interface");
        host::JobDevmode job(*plugin_, printer_, host::CoreDevmode(host::CoreDevmode::PostScriptCoreFeatures()), name_);
        devmode_ = job.Bytes();
        WriteSettings(devmode_);

        pdevobj_.dwSize = sizeof(DEVOBJ);
        pdevobj_.hPrinter = printer_;
        pdevobj_.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode_.data());
        surface_.dhpdev = &pdevobj_;
        functions_ = {{INDEX_DrvEscape, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&CoreEscape))}};
        DRVENABLEDATA table = {0x10000, static_cast<ULONG>(functions_.size()), functions_.data()};
        GDIINFO gdiInfo{};
        DEVINFO devInfo{};
        PDEVOEM devOem = nullptr;
        if (plugin_->EnablePDEV(&pdevobj_, name.data(), 0, nullptr, sizeof gdiInfo, &gdiInfo, sizeof devInfo, &devInfo,
                                &table, &devOem) != S_OK)
            Broken("the PDEV is not enabled");
        pdevobj_.pdevOEM = devOem;
        pdev_ = GetOemPdev(&pdevobj_);
        ByteBuffer devmode;
        pdev_->GetProperty(PDEVPROP_PUBLIC_DEVMODE, devmode);
        storedDevmode_ = devmode.bytes();
    }
    ~Bed()
    {
        plugin_->DisablePDEV(&pdevobj_);
        plugin_->DisableDriver();
        plugin_->Release();
        ClosePrinter(printer_);
        platform::SetStateDirectory("");
        TalvoException::SetMessageSink(oldSink_);
    }
    Bed(const Bed&) = delete;
    Bed& operator=(const Bed&) = delete;

    SURFOBJ* Surface() { return &surface_; }
    XOemPdevPs& Pdev() { return *pdev_; }
    const std::vector<std::uint8_t>& StoredDevmode() const { return storedDevmode_; }

private:
    testfiles::TempFolder state_{"renps-fuzz-escapes"};
    std::u16string name_;
    HANDLE printer_ = nullptr;
    RenPs* plugin_ = nullptr;
    host::CoreDriverPS spool_;
    std::vector<std::uint8_t> devmode_;
    std::vector<DRVFN> functions_;
    DEVOBJ pdevobj_{};
    SURFOBJ surface_{};
    XOemPdevPs* pdev_ = nullptr;
    std::vector<std::uint8_t> storedDevmode_;
    TalvoException::MessageSink oldSink_ = nullptr;
};

Bed& TheBed()
{
    static Bed bed;
    return bed;
}

bool IsPassThrough(ULONG code)
{
    static const ULONG kRefused[] = {PASSTHROUGH,
                                     GETTECHNOLOGY,
                                     EPSPRINTING,
                                     POSTSCRIPT_DATA,
                                     POSTSCRIPT_IGNORE,
                                     OPENCHANNEL,
                                     DOWNLOADHEADER,
                                     CLOSECHANNEL,
                                     POSTSCRIPT_PASSTHROUGH,
                                     ENCAPSULATED_POSTSCRIPT,
                                     POSTSCRIPT_IDENTIFY,
                                     POSTSCRIPT_INJECTION,
                                     GET_PS_FEATURESETTING,
                                     SPCLPASSTHROUGH2};
    return std::find(std::begin(kRefused), std::end(kRefused), code) != std::end(kRefused);
}

// What the escape may have done to the PDEV.
void CheckPdev(XOemPdevPs& pdev, const Bed& bed, ULONG code, const std::uint8_t* in, ULONG inSize, ULONG answer,
               std::int32_t pageCount)
{
    if (pdev.GetPageCount() != pageCount)
        Broken("an escape changed the page count");
    ByteBuffer devmode;
    if (!pdev.GetProperty(PDEVPROP_PUBLIC_DEVMODE, devmode) || devmode.bytes() != bed.StoredDevmode())
        Broken("an escape changed the PDEV's DEVMODE");
    for (const PdevProperties::Entry& entry : PdevProperties::Table()) {
        // The settings-list cache is the settings reader's to fill.
        if (!entry.clientSettable && entry.key != PDEVPROP_PUBLIC_DEVMODE && entry.key != PDEVPROP_DEVMODE_LIST_CACHE &&
            pdev.HasProperty(entry.key))
            Broken("an escape set a property the driver keeps");
    }
    if (code == OEMESC_SET_PROPERTY && answer == 1) {
        const std::int32_t key = LittleEndian::ReadI32(in, inSize, 0);
        const std::uint32_t size = LittleEndian::ReadU32(in, inSize, 4);
        ByteBuffer stored;
        if (!PdevProperties::IsClientSettable(key) || !pdev.GetProperty(key, stored) || stored.size() != size ||
            !std::equal(stored.data(), stored.data() + size, in + 8))
            Broken("a property set by escape does not hold the bytes announced");
    }
    for (const InsertionQueue::PageSizeOverride& size : pdev.GetInsertionQueue().GetPageSizeOverrides()) {
        for (const Dimension& side : {size.width, size.height}) {
            const double points = side.GetValue(Dimension::Point);
            if (!(points > 0) || points > kLargestInjectedSide + 0.01)
                Broken("a page size kept from an injection does not fit the DEVMODE");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeadSize)
        return 0;
    Bed& bed = TheBed();
    const std::uint8_t flags = data[0];
    const ULONG code =
        (flags & kPickCode) != 0 ? kCodes[data[1] % std::size(kCodes)] : LittleEndian::ReadU32(data, size, 1);
    const ULONG outSize = LittleEndian::ReadU16(data, size, 5) % (kLargestOutput + 1);
    const auto inSize = static_cast<ULONG>(size - kHeadSize);

    // Buffers of exactly their sizes, so that the sanitizers see any access beyond them.
    const std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[inSize + 1]);
    std::copy_n(data + kHeadSize, inSize, input.get());
    const std::unique_ptr<std::uint8_t[]> output(new std::uint8_t[outSize + 1]);
    std::fill_n(output.get(), outSize, std::uint8_t{0xA5});
    std::uint8_t* in = (flags & kNullInput) != 0 ? nullptr : input.get();
    std::uint8_t* out = (flags & kNullOutput) != 0 ? nullptr : output.get();

    const unsigned where = (flags / kWhereUnit) % 4;
    XOemPdevPs& pdev = bed.Pdev();
    pdev.ClearJobProperties();
    pdev.GetInsertionQueue().Reset();
    const bool suppressed = (flags & kSuppressed) != 0;
    const bool raw = (flags & kRaw) != 0;
    const std::int32_t pageCount = (flags & kOnPage) != 0 ? 3 : 0;
    pdev.SetEscapeSuppressed(suppressed);
    pdev.SetRaw(raw);
    pdev.SetPageCount(pageCount);

    SURFOBJ stray{};
    SURFOBJ* surface = where == kNoSurface ? nullptr : where == kNoPdev ? &stray : bed.Surface();
    lastCoreCall = {};
    ULONG answer = 0;
    try {
        answer = OEMEscape(surface, code, inSize, in, outSize, out);
    } catch (...) {
        Broken("an exception left the escape hook");
    }

    if (!std::equal(input.get(), input.get() + inSize, data + kHeadSize))
        Broken("an escape wrote into its input");
    if (surface != bed.Surface()) {
        if (answer != 0 || lastCoreCall.made ||
            !std::all_of(output.get(), output.get() + outSize, [](std::uint8_t b) { return b == 0xA5; }))
            Broken("an escape without a PDEV did something");
        return 0;
    }
    if (lastCoreCall.made) {
        if (lastCoreCall.code != code || lastCoreCall.inSize != inSize || lastCoreCall.in != in ||
            lastCoreCall.outSize != outSize || lastCoreCall.out != out)
            Broken("the core driver got another escape than the application made");
        if (answer != kCoreAnswer)
            Broken("the core driver's answer was not returned");
    } else if (answer == static_cast<ULONG>(E_NOTIMPL)) {
        Broken("an escape nobody answered did not reach the core driver");
    }
    if (code == OEMESC_GET_LEVEL && answer != 2)
        Broken("the level is not 2");
    if (code == OEMESC_GET_RAW_MODE && answer != (raw ? 1u : 0u))
        Broken("the raw mode is not the PDEV's");
    if (code == QUERYESCSUPPORT && in != nullptr && inSize >= 4) {
        const bool refused = suppressed && IsPassThrough(LittleEndian::ReadU32(in, inSize, 0));
        if (refused != (answer == 0 && !lastCoreCall.made))
            Broken("QUERYESCSUPPORT did not answer as the PDEV's suppression says");
    }
    CheckPdev(pdev, bed, code, in, inSize, answer, pageCount);
    return 0;
}
