#include "host/DeviceCapabilitiesTable.h"

#include "host/CoreFeatures.h"
#include "host/JobDevmode.h"
#include "host/OutsideInput.h"
#include "host/PrinterInstaller.h"

#include "appservices/ApplicationFeatureServices.h"
#include "capabilities/MSDeviceCapabilities.h"
#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"

#include "platform/PrintOemDeviceCapabilities.h"
#include "platform/Spooler.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelLibraryImport.h"
#include "t2core/DataModelManager.h"
#include "t2core/DataModelServices.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/LittleEndian.h"
#include "t2util/PersistentAttributes.h"
#include "t2util/PrintDriver.h"
#include "t2util/ProductDataFile.h"
#include "t2util/ProductStringLoader.h"
#include "t2util/TalvoException.h"
#include "t2util/ValueId.h"

#include <cstdio>
#include <iomanip>
#include <sstream>

namespace host {

namespace {

// The maker's private index of the bins' tray values, as the 16-bit word the question carries.
constexpr WORD kTrayValuesIndex = static_cast<WORD>(-4);
constexpr DWORD kNoRequest = 0xFFFFFFFFu;

std::string Hex(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// One question of the core driver: the count first, then the entries into a buffer of that room.
class Asker {
public:
    Asker(IPrintOemDeviceCapabilities& plugin, HANDLE printer, const std::u16string& deviceName,
          std::vector<std::uint8_t>& devmode)
        : plugin_(plugin), printer_(printer), deviceName_(deviceName), devmode_(devmode)
    {
    }

    // The entries of index, each entrySize bytes; empty when the plug-in leaves the question to the
    // core driver or has no answer for the printer.
    std::vector<std::uint8_t> Entries(WORD index, const char* name, std::size_t entrySize, std::size_t& count)
    {
        count = 0;
        DWORD promised = 0;
        HRESULT hr = Ask(index, nullptr, kNoRequest, promised);
        if (hr == E_NOTIMPL || hr == E_FAIL)
            return {};
        if (FAILED(hr))
            throw HostError(std::string("DeviceCapabilities(") + name + ") answered " + Hex(hr));
        std::vector<std::uint8_t> entries(std::size_t{promised} * entrySize, 0);
        DWORD written = 0;
        hr = Ask(index, entries.data(), kNoRequest, written);
        if (FAILED(hr))
            throw HostError(std::string("DeviceCapabilities(") + name + ") with a buffer answered " + Hex(hr));
        if (written > promised)
            throw HostError(std::string("DeviceCapabilities(") + name + ") wrote " + std::to_string(written) +
                            " entries after promising " + std::to_string(promised));
        count = written;
        entries.resize(std::size_t{written} * entrySize);
        return entries;
    }

private:
    HRESULT Ask(WORD index, void* output, DWORD old, DWORD& result)
    {
        std::u16string device = deviceName_;
        const auto* devmode = reinterpret_cast<DEVMODEW*>(devmode_.data());
        return plugin_.DeviceCapabilities(printer_, device.data(), index, output, const_cast<DEVMODEW*>(devmode),
                                          nullptr, old, &result);
    }

    IPrintOemDeviceCapabilities& plugin_;
    HANDLE printer_;
    std::u16string deviceName_;
    std::vector<std::uint8_t>& devmode_;
};

// A name field of characters; it must end within the field.
std::string FieldText(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t characters,
                      const char* index)
{
    std::u16string text;
    for (std::size_t i = 0; i < characters; ++i) {
        const char16_t c = LittleEndian::ReadU16(bytes.data(), bytes.size(), offset + 2 * i);
        if (c == u'\0')
            return CXString(text).ToUtf8();
        text += c;
    }
    throw HostError(std::string("DeviceCapabilities(") + index + ") gave a name without its terminating zero");
}

}  // namespace

void DeviceCapabilitiesTable::StoreCapabilities(HANDLE printer, std::vector<std::uint8_t>& devmode)
{
    auto* publicDevmode = reinterpret_cast<DEVMODEW*>(devmode.data());
    try {
        std::unique_ptr<ProductDataFile> product = ProductDataFile::LoadForPrinter(printer);
        ProductStringLoader strings(product->GetProductStrings(), product->GetValueNames());
        AttributeBytesIndexedList blobs;
        {
            // The services over the DEVMODE as it is, with the capability source of the plug-in.
            ApplicationFeatureServices services(product.get(), &strings, publicDevmode, printer, nullptr);
            MSDeviceCapabilities& capabilities = *services.GetMSDeviceCapabilities();
            capabilities.Initialize(printer, false);
            std::unique_ptr<DataModelManager> model = DelayImports::DataModelLibrary().Models().CreateDataModelManager(
                DataModelCodes::SETTINGS_SCOPE_DOCUMENT, PrintDriver::GetTalvoDriverDataFilePathFromHandle(printer),
                &strings, &services, false, true);
            model->PopulateFromSourceData({&capabilities});
            capabilities.WritePersistentAttributes(blobs);
        }
        XDevmode writer(publicDevmode, devmode.size(), false);
        if (writer.GetOemDevmode() == nullptr)
            throw HostError("the DEVMODE has no private part of the plug-in to hold the device's capabilities");
        PersistentAttributes attributes;
        if (const ByteBuffer* stored = writer.GetProperty(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES))
            attributes = PersistentAttributes(*stored);
        attributes.SetAttributeBytesListForNameSpace(PersistentAttributes::GetMsDeviceCapabilitiesNameSpaceId(), blobs);
        if (!writer.SetPropertyAndWrite(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES, attributes.GetPersistentAttributesState()))
            throw HostError("the device's capabilities do not fit the plug-in's private DEVMODE part");
    } catch (const TalvoException& fault) {
        throw HostError("the printer's capabilities cannot be prepared: " + fault.GetMessage().ToUtf8());
    }
}

DeviceCapabilitiesTable DeviceCapabilitiesTable::Ask(IPrintOemPS2& plugin, HANDLE printer,
                                                     const std::u16string& deviceName,
                                                     std::vector<std::uint8_t>& devmode)
{
    void* interface = nullptr;
    if (plugin.QueryInterface(IID_IPrintOemDeviceCapabilities, &interface) != S_OK || interface == nullptr)
        throw HostError("the plug-in answers no device-capability questions");
    auto* capabilities = static_cast<IPrintOemDeviceCapabilities*>(interface);
    struct Releaser {
        IPrintOemDeviceCapabilities* held;
        ~Releaser() { held->Release(); }
    } releaser{capabilities};

    Asker asker(*capabilities, printer, deviceName, devmode);
    DeviceCapabilitiesTable table;
    std::size_t count = 0;

    const std::vector<std::uint8_t> ids = asker.Entries(DC_PAPERS, "DC_PAPERS", 2, count);
    const std::size_t papers = count;
    const std::vector<std::uint8_t> names = asker.Entries(DC_PAPERNAMES, "DC_PAPERNAMES", 128, count);
    if (count != papers)
        throw HostError("DeviceCapabilities(DC_PAPERNAMES) gave " + std::to_string(count) + " names for " +
                        std::to_string(papers) + " papers");
    const std::vector<std::uint8_t> sizes = asker.Entries(DC_PAPERSIZE, "DC_PAPERSIZE", 8, count);
    if (count != papers)
        throw HostError("DeviceCapabilities(DC_PAPERSIZE) gave " + std::to_string(count) + " sizes for " +
                        std::to_string(papers) + " papers");
    for (std::size_t i = 0; i < papers; ++i) {
        Paper paper;
        paper.id = LittleEndian::ReadU16(ids.data(), ids.size(), 2 * i);
        paper.name = FieldText(names, 128 * i, 64, "DC_PAPERNAMES");
        paper.width = LittleEndian::ReadI32(sizes.data(), sizes.size(), 8 * i);
        paper.length = LittleEndian::ReadI32(sizes.data(), sizes.size(), 8 * i + 4);
        table.papers.push_back(paper);
    }

    const std::vector<std::uint8_t> resolutions = asker.Entries(DC_ENUMRESOLUTIONS, "DC_ENUMRESOLUTIONS", 8, count);
    for (std::size_t i = 0; i < count; ++i)
        table.resolutions.push_back({LittleEndian::ReadI32(resolutions.data(), resolutions.size(), 8 * i),
                                     LittleEndian::ReadI32(resolutions.data(), resolutions.size(), 8 * i + 4)});

    const std::vector<std::uint8_t> bins = asker.Entries(DC_BINS, "DC_BINS", 2, count);
    const std::size_t binCount = count;
    const std::vector<std::uint8_t> binNames = asker.Entries(DC_BINNAMES, "DC_BINNAMES", 48, count);
    if (count != binCount)
        throw HostError("DeviceCapabilities(DC_BINNAMES) gave " + std::to_string(count) + " names for " +
                        std::to_string(binCount) + " bins");
    const std::vector<std::uint8_t> trays = asker.Entries(kTrayValuesIndex, "tray values (-4)", 4, count);
    if (count != binCount)
        throw HostError("DeviceCapabilities(-4) gave " + std::to_string(count) + " trays for " +
                        std::to_string(binCount) + " bins");
    for (std::size_t i = 0; i < binCount; ++i) {
        Bin bin;
        bin.bin = LittleEndian::ReadU16(bins.data(), bins.size(), 2 * i);
        bin.name = FieldText(binNames, 48 * i, 24, "DC_BINNAMES");
        bin.tray = LittleEndian::ReadI32(trays.data(), trays.size(), 4 * i);
        table.bins.push_back(bin);
    }
    return table;
}

DeviceCapabilitiesTable DeviceCapabilitiesTable::RunSession(DriverSession& session, const std::string& definitionFolder)
{
    session.Load();
    session.CreatePlugin();
    session.QueryInfo();
    session.PublishInterfaces();
    session.EnableDriver();
    const CoreDevmode core(CoreFeaturesOfDefinition(definitionFolder));
    const PrinterInstaller::Installed installed = PrinterInstaller::Install(definitionFolder);
    std::u16string name = installed.printerName;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        throw HostError("the installed printer " + Quoted(CXString(installed.printerName).ToUtf8()) +
                        " cannot be opened (error " + std::to_string(GetLastError()) + ")");
    DeviceCapabilitiesTable table;
    try {
        JobDevmode job(*session.Plugin(), printer, core, name);
        StoreCapabilities(printer, job.Bytes());
        table = Ask(*session.Plugin(), printer, name, job.Bytes());
        ClosePrinter(printer);
    } catch (...) {
        ClosePrinter(printer);
        throw;
    }
    session.DisableDriver();
    session.ReleasePlugin();
    session.Unload();
    return table;
}

void DeviceCapabilitiesTable::Print(std::ostream& out) const
{
    const auto millimetres = [](int tenths) {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text << std::fixed << std::setprecision(1) << tenths / 10.0;
        return text.str();
    };
    out << "Papers (" << papers.size() << ")\n";
    out << "  id     width x length (mm)  name\n";
    for (const Paper& paper : papers) {
        out << "  " << std::left << std::setw(6) << paper.id << ' ' << std::right << std::setw(7)
            << millimetres(paper.width) << " x " << std::left << std::setw(11) << millimetres(paper.length)
            << Printable(paper.name) << '\n';
    }
    out << "Resolutions (" << resolutions.size() << ")\n";
    for (const Resolution& resolution : resolutions)
        out << "  " << resolution.x << " x " << resolution.y << " dpi\n";
    out << "Bins (" << bins.size() << ")\n";
    out << "  bin    tray                  name\n";
    for (const Bin& bin : bins) {
        const CXString tray = ValueId(bin.tray).GetEnumName();
        out << "  " << std::left << std::setw(6) << bin.bin << ' ' << std::setw(21)
            << (tray.IsEmpty() ? std::to_string(bin.tray) : tray.ToUtf8()) << ' ' << Printable(bin.name) << '\n';
    }
    out << std::right;
}

}  // namespace host
