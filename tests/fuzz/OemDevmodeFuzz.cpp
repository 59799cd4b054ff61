// Fuzz target for the private DEVMODE block and what reads it. The input is used as
// - a whole DEVMODE buffer of exactly its size (finding the block, sizes that lie, a checksum that
//   fails), read by a plain reader and fixed up by the paper fix-up;
// - the checksummed area of a block placed in a sound DEVMODE with its checksum made to match, so
//   that the entry walk sees hostile counts and lengths;
// - the core driver's block for the convert and merge requests, and its public DEVMODE for the
//   default request;
// - a PDEV's public DEVMODE in a buffer as long as the DEVMODE says, read by the caching reader
//   (with a hostile settings list in the PDEV's store, too) and asked the attribute-query escapes.
// Contract: never a crash, nothing read or written outside the buffers, within the memory limits;
// the readers, the requests and the caching reader never throw (hostile settings read as absent);
// the paper fix-up and the escapes may end only in a TalvoException (the hooks catch it); a bag
// that parses writes and parses again to the same entries; the caching reader reads what a plain
// reader reads.
#include "DevmodeImage.h"

#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "escapes/AttributeQueryEscape.h"
#include "msdevmode/DevModeRequests.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"

#include "platform/Kernel.h"
#include "platform/Spooler.h"
#include "platform/State.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/CForms.h"
#include "t2util/CXString.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/LittleEndian.h"
#include "t2util/Printer.h"
#include "t2util/TalvoException.h"

#include "TestFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "private DEVMODE fuzz: %s\n", what);
    std::abort();
}

bool SameEntries(const XDevmode::PropertyBag& a, const XDevmode::PropertyBag& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.first == y.first && *x.second == *y.second; });
}

// Every read a hook makes; settings that do not decode must read as absent, never throw.
void ReadAll(XDevmode& reader)
{
    reader.ParsePropertyBag();
    reader.GetIntegerValueFromAttributeBytes(AttributeBytesFeatureId(DataModelIds::FEAT_COPY_COUNT));
    CXString text;
    reader.GetPropertyString(OemDevmode::DMBAG_APPLICATION_NAME, text);
    std::int32_t value = 0;
    reader.GetPropertyLong(OemDevmode::DMBAG_JOURNAL_OVERRIDE, value);
}

// A bag that parses writes into a fresh block and parses again to the same entries.
void CheckRoundTrip(XDevmode& reader)
{
    const XDevmode::PropertyBag bag = reader.GetPropertyBag();
    DevmodeImage target = PluginDevmode();
    XDevmode writer(target.Get(), target.Size(), false);
    for (const auto& [id, value] : bag)
        writer.SetProperty(id, *value);
    if (!writer.WriteBack(false)) {
        // Entry 1 brings its hash along as entry 23, which may not fit beside a full block.
        if (bag.count(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES) != 0)
            return;
        Broken("a parsed bag does not fit when written again");
    }
    XDevmode again(target.Get(), target.Size(), false);
    if (!again.ParsePropertyBag())
        Broken("a written bag does not parse");
    const XDevmode::PropertyBag reread = again.GetPropertyBag();
    // Writing entry 1 adds its hash as entry 23; compare what was there.
    for (const auto& [id, value] : bag) {
        const auto found = reread.find(id);
        if (found == reread.end() || !(*found->second == *value)) {
            if (id != OemDevmode::DMBAG_DOCPROP_HASH || bag.count(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES) == 0)
                Broken("an entry changed on its way through the writer");
        }
    }
    if (bag.count(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES) == 0 && !SameEntries(bag, reread))
        Broken("a bag written and parsed again has other entries");
}

void AsWholeDevmode(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    DevmodeImage devmode(Bytes(data, data + size));
    const std::uint8_t* block = XDevmode::GetOemDevmodeFromDevmode(devmode.Get(), devmode.Size());
    if (block != nullptr) {
        const auto start = reinterpret_cast<std::uintptr_t>(devmode.Data());
        const auto at = reinterpret_cast<std::uintptr_t>(block);
        if (at < start || at - start > devmode.Size() || devmode.Size() - (at - start) < OemDevmode::Size)
            Broken("a block was found outside its DEVMODE");
    }
    XDevmode reader(devmode.Get(), devmode.Size(), false);
    ReadAll(reader);
}

void AsChecksummedArea(const std::uint8_t* data, std::size_t size, bool caches)
{
    DevmodeImage devmode = PluginDevmode();
    std::uint8_t* block = devmode.PluginBlock();
    std::copy_n(data, std::min(size, OemDevmode::ChecksumLength), block + OemDevmode::ChecksumStart);
    LittleEndian::WriteU32(block, OemDevmode::Size, OemDevmode::ChecksumOffset,
                           OemDevmode::ComputeChecksum(block, OemDevmode::Size));
    XDevmode reader(devmode.Get(), devmode.Size(), caches);
    const bool parsed = reader.ParsePropertyBag();
    ReadAll(reader);
    if (parsed)
        CheckRoundTrip(reader);
    else if (!reader.GetPropertyBag().empty())
        Broken("a rejected bag left entries behind");
}

// A printer whose device settings turn the paper fix-up's application rule on, with one printer
// form (number 119, the first after the built-in ones), in a state folder of its own.
class RulePrinter {
public:
    RulePrinter()
    {
        platform::SetStateDirectory(state_.String());
        platform::PrinterDriverInstallation driver;
        driver.name = u"Fuzz Driver";
        driver.driverPath = u"PSCRIPT5.DLL";
        platform::InstallPrinterDriver(driver);
        platform::PrinterInstallation printer;
        printer.name = u"Fuzz Printer";
        printer.port = u"FILE:";
        printer.driverName = driver.name;
        platform::InstallPrinter(printer);
        std::u16string name = printer.name;
        if (!OpenPrinterW(name.data(), &handle_, nullptr))
            Broken("the rule printer cannot be opened");
        Printer device(handle_);
        AttributeBytesIndexedList settings;
        settings.SetBooleanValue(AttributeBytesFeatureId(720u), true);
        DeviceSettingsManager(device).StoreDeviceSettings(settings);
        CForms forms(handle_, true);
        const RECTL area{0, 0, 210000, 297000};
        if (!forms.AddFormW(2, u"Fuzz Form", 210000, 297000, area))
            Broken("the rule printer's form cannot be added");
    }
    ~RulePrinter() { ClosePrinter(handle_); }
    RulePrinter(const RulePrinter&) = delete;
    RulePrinter& operator=(const RulePrinter&) = delete;

    HANDLE Handle() const { return handle_; }

private:
    testfiles::TempFolder state_{"renps-fuzz-devmode"};
    HANDLE handle_ = nullptr;
};

HANDLE RulePrinterHandle()
{
    static RulePrinter printer;
    return printer.Handle();
}

// Whether a and b differ only in the paper number, length and width, or in the last characters
// of the two names, which a reader attached to the DEVMODE ends its strings with.
bool OnlyPaperFieldsDiffer(const Bytes& a, const Bytes& b)
{
    constexpr std::size_t kDeviceNameEnd = DevModeOffset::DeviceName + 2 * (CCHDEVICENAME - 1);
    constexpr std::size_t kFormNameEnd = DevModeOffset::FormName + 2 * (CCHFORMNAME - 1);
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const bool paper = i >= DevModeOffset::PaperSize && i < DevModeOffset::PaperWidth + 2;
        const bool nameEnd =
            (i >= kDeviceNameEnd && i < kDeviceNameEnd + 2) || (i >= kFormNameEnd && i < kFormNameEnd + 2);
        if (!paper && !nameEnd && a[i] != b[i])
            return false;
    }
    return a.size() == b.size();
}

// The paper fix-up without services changes only the paper fields (the application rule,
// Tabloid as 11x17, the swap) and answers false.
void FixUpPaper(const Bytes& devmode, HANDLE printer)
{
    DevmodeImage fixed(devmode);
    XDevmode reader;
    try {
        if (reader.NormalizePublicDmPaperSize(printer, fixed.Get(), fixed.Size(), nullptr))
            Broken("the paper fix-up without services answered true");
    } catch (const TalvoException&) {
        // Device settings or spooler failures pass through to the hook, which catches them.
    }
    if (!OnlyPaperFieldsDiffer(fixed.Bytes(), devmode))
        Broken("the paper fix-up changed more than the paper fields");
}

void AsWholeDevmodeFixedUp(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    const Bytes devmode(data, data + size);
    FixUpPaper(devmode, nullptr);
    FixUpPaper(devmode, RulePrinterHandle());
}

// The core driver's block for the convert and merge requests: as long as its own size word says
// (what the request may read of it is capped at the plug-in's block size), into an output block
// of a size picked by the input.
void AsCoreBlock(const std::uint8_t* data, std::size_t size)
{
    const std::uint32_t declared = size >= 4 ? LittleEndian::ReadU32(data, size, OemDevmode::SizeOffset) : 0;
    const std::size_t sourceLength = std::clamp<std::size_t>(declared, 4, OemDevmode::Size);
    Bytes source(sourceLength, 0);
    std::copy_n(data, std::min(size, sourceLength), source.begin());
    static const std::size_t OutLengths[] = {OemDevmode::Size, OemDevmode::Size - 1, OemDevmode::Size + 7,
                                             2 * OemDevmode::Size};
    const std::size_t outLength = OutLengths[size % 4];
    const DWORD mode = (size / 4) % 2 == 0 ? OEMDM_CONVERT : OEMDM_MERGE;
    Bytes out(outLength, 0xA5);

    OEMDMPARAM param = {};
    param.cbSize = sizeof param;
    param.pOEMDMIn = size >= 4 ? source.data() : nullptr;
    param.pOEMDMOut = out.data();
    param.cbBufSize = static_cast<DWORD>(out.size());
    HRESULT result = E_FAIL;
    try {
        result = HandleOemDevModeConvertOrMerge(mode, &param);
    } catch (const TalvoException&) {
        Broken("a convert or merge request threw");
    }
    if (outLength < OemDevmode::Size) {
        if (result != E_FAIL)
            Broken("a convert or merge into a short block did not fail");
        return;
    }
    if (result != S_OK)
        Broken("a convert or merge into a sound block failed");
    if (!OemDevmode::HasValidHeader(out.data(), out.size()))
        Broken("a converted block has no valid header");
    const bool ours =
        param.pOEMDMIn != nullptr && sourceLength >= OemDevmode::SignatureOffset + 4 &&
        LittleEndian::ReadU32(source.data(), source.size(), OemDevmode::SignatureOffset) == OemDevmode::Signature;
    const std::size_t copied = ours ? std::min<std::size_t>(declared, sourceLength) : 0;
    for (std::size_t i = OemDevmode::ReservedOffset; i < OemDevmode::Size; ++i) {
        const std::uint8_t expected = i < copied ? source[i] : 0;
        if (out[i] != expected)
            Broken("a converted block differs from its source");
    }

    // The default request over the input as a public DEVMODE, in a buffer as long as its dmSize
    // says (never shorter than the size field itself).
    const std::size_t publicSize =
        size >= DevModeOffset::Size + 2 ? LittleEndian::ReadU16(data, size, DevModeOffset::Size) : 0;
    DevmodeImage publicDm(Bytes(std::max<std::size_t>(publicSize, DevModeOffset::DriverExtra), 0));
    std::copy_n(data, std::min(size, publicDm.Size()), publicDm.Data());
    publicDm.SetU16(DevModeOffset::Size, static_cast<std::uint16_t>(publicSize));
    Bytes block(OemDevmode::Size, 0xA5);
    param = {};
    param.cbSize = sizeof param;
    param.pPublicDMIn = publicDm.Get();
    param.pOEMDMOut = block.data();
    param.cbBufSize = static_cast<DWORD>(block.size());
    try {
        result = HandleOemDevModeSizeOrDefault(OEMDM_DEFAULT, &param);
    } catch (const TalvoException&) {
        Broken("a default request threw");
    }
    if (result != S_OK || !OemDevmode::IsEmptyBag(block.data(), block.size()))
        Broken("a default request did not answer an empty block");
}

void ListsAgree(const AttributeBytesIndexedList& cached, const AttributeBytesIndexedList& plain, const char* what)
{
    if (!(cached == plain))
        Broken(what);
}

// The escapes the hook asks the caching reader, with the features of the settings and a few
// telling ones, and buffers of exactly the sizes given.
void AskEscapes(XDevmode& reader, const std::uint8_t* data, std::size_t size)
{
    std::vector<std::int32_t> features = {DataModelIds::FEAT_OUTPUT_PAPER, DataModelIds::FEAT_DOCUMENT_PAPER, 43, 0,
                                          -1};
    for (const AttributeBytesIndexedList::Item& item : reader.GetDocPropAttributeBytesIndexedList())
        features.push_back(static_cast<std::int32_t>(item.id.GetFeatureNumber()));
    if (features.size() > 24)
        features.resize(24);
    const ULONG inSizes[] = {8, 4, 3};
    const ULONG outSizes[] = {4, 1, 0};
    const PrintableAreaSource source;
    std::size_t pick = size;
    for (ULONG code = OEMESC_GET_OPTION_VALUE - 1; code <= OEMESC_GET_PRINTABLE_AREA + 1; ++code) {
        for (const std::int32_t feature : features) {
            const ULONG cjIn = inSizes[pick % 3];
            const ULONG cjOut = outSizes[(pick / 3) % 3];
            pick = pick * 31 + (size > 0 ? data[pick % size] : 7);
            std::vector<std::uint8_t> in(cjIn, 0);
            if (cjIn >= 4)
                LittleEndian::WriteU32(in.data(), in.size(), 0, static_cast<std::uint32_t>(feature));
            if (cjIn >= 8)
                LittleEndian::WriteU32(in.data(), in.size(), 4, static_cast<std::uint32_t>(feature) * 3u);
            const std::unique_ptr<std::uint8_t[]> out(cjOut == 0 ? nullptr : new std::uint8_t[cjOut]());
            try {
                reader.HandleAttributeQueryEscape(source, nullptr, code, cjIn, in.data(), cjOut, out.get());
            } catch (const TalvoException&) {
                // The escape hook catches what leaves the handler.
            }
        }
    }
}

// A PDEV's public DEVMODE, in a buffer as long as the DEVMODE says, read by the caching reader:
// without a list in the store, with the list it stored, and with the input's bytes as the list.
void AsPdevDevmode(const std::uint8_t* data, std::size_t size)
{
    if (size < DevModeOffset::Fields)
        return;
    const std::size_t declared = static_cast<std::size_t>(LittleEndian::ReadU16(data, size, DevModeOffset::Size)) +
                                 LittleEndian::ReadU16(data, size, DevModeOffset::DriverExtra);
    DevmodeImage devmode(Bytes(std::max<std::size_t>(declared, DevModeOffset::Fields), 0));
    std::copy_n(data, std::min(size, devmode.Size()), devmode.Data());

    // What a plain reader reads of the same DEVMODE, in a buffer of its own.
    DevmodeImage plainCopy = devmode;
    XDevmode plain(plainCopy.Get(), plainCopy.Size(), false);
    const AttributeBytesIndexedList expected = plain.GetDocPropAttributeBytesIndexedList();

    DEVOBJ pdev = {};
    pdev.dwSize = sizeof pdev;
    pdev.pPublicDM = devmode.Get();
    XOemPdev store;
    try {
        XDevmode first;
        XDevmode::XDevmodeWithCachingInPdev(first, &pdev, &store);
        ListsAgree(first.GetDocPropAttributeBytesIndexedList(), expected,
                   "the caching reader reads other settings than a plain reader");
        ReadAll(first);
        XDevmode second;
        XDevmode::XDevmodeWithCachingInPdev(second, &pdev, &store);
        ListsAgree(second.GetDocPropAttributeBytesIndexedList(), expected,
                   "the list kept in the PDEV reads other settings than the DEVMODE");
        AskEscapes(second, data, size);

        store.SetProperty(PDEVPROP_DEVMODE_LIST_CACHE, ByteBuffer(data, size));
        XDevmode hostile;
        XDevmode::XDevmodeWithCachingInPdev(hostile, &pdev, &store);
        std::optional<AttributeBytesIndexedList> kept;
        try {
            kept.emplace(ByteBuffer(data, size));
        } catch (const TalvoException&) {
        }
        ListsAgree(hostile.GetDocPropAttributeBytesIndexedList(), kept && size != 0 ? *kept : expected,
                   "a list in the PDEV was not taken as it is, or was not built again when it does not decode");
    } catch (const TalvoException&) {
        Broken("the caching reader threw");
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        AsWholeDevmode(data, size);
        AsChecksummedArea(data, size, size % 2 == 0);
    } catch (const TalvoException&) {
        Broken("hostile bytes ended in an exception, where they must read as absent settings");
    }
    AsWholeDevmodeFixedUp(data, size);
    AsCoreBlock(data, size);
    AsPdevDevmode(data, size);
    return 0;
}
