#include "capabilities/TrayHandler.h"

#include "capabilities/CapabilityBlobs.h"
#include "capabilities/MSDeviceCapabilities.h"
#include "capabilities/MsCachedDeviceCapabilities.h"
#include "capabilities/TrayMappingTable.h"

#include "platform/Registry.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelServicesProvider.h"
#include "t2core/DataModelSettingsInterface.h"
#include "t2util/CabCompressedBuffer.h"
#include "t2util/LittleEndian.h"
#include "t2util/Printer.h"
#include "t2util/ProductDataFile.h"
#include "t2util/ProductStringLoader.h"
#include "t2util/TalvoException.h"

#include <algorithm>

namespace {

using namespace DataModelIds;

constexpr int kAutoBin = 15;  // DMBIN_FORMSOURCE

FeatureIdWithContext MediaTrayPath()
{
    return {FeatureId(FEAT_MEDIA), FeatureId(FEAT_INPUT_TRAY)};
}

// Leaves busy set for the life of the scope, also when the merge throws.
struct BusyScope {
    bool& busy;
    explicit BusyScope(bool& flag) : busy(flag) { busy = true; }
    ~BusyScope() { busy = false; }
};

}  // namespace

TrayHandler::TrayHandler(ProductStringLoader* productStrings, XDevmode* settings, HANDLE printer,
                         MSDeviceCapabilities* capabilities)
    : productStrings_(productStrings), capabilities_(capabilities), printer_(printer), xdevmode_(settings)
{
    Reset();
}

TrayHandler::~TrayHandler() = default;

void TrayHandler::Reset()
{
    ClearMappings();
    SetDataModelInterfaces(nullptr, nullptr, nullptr, nullptr);
}

void TrayHandler::SetDataModelInterfaces(DataModelSettingsInterface* settings,
                                         DataModelFeatureServices* featureServices,
                                         DeviceSettingsInterface* deviceSettings,
                                         DataModelServicesProvider* servicesProvider)
{
    settings_ = settings;
    featureServices_ = featureServices;
    deviceSettings_ = deviceSettings;
    servicesProvider_ = servicesProvider;
}

void TrayHandler::ClearMappings()
{
    merged_ = false;
    added_.clear();
}

void TrayHandler::LoadTrayMappings()
{
    if (!Printer::IsValidHandle(printer_)) {
        return;
    }
    Printer printer(printer_);
    std::uint32_t storedCrc = 0;
    if (printer.NextGen_cannot_use_GetPrinterData_use_GetPrinterDataMandatoryWrapper_in_Printer_class_instead(
            CXString(kCrcValue)) &&
        printer.GetPrinterDataType() == REG_DWORD && printer.GetPrinterDataSize() == 4) {
        storedCrc = LittleEndian::ReadU32(printer.GetPrinterDataPtr(), printer.GetPrinterDataSize(), 0);
    }
    if (loadedForCrc_ && *loadedForCrc_ == storedCrc) {
        return;
    }
    loaded_.clear();
    tableCrc_ = 0;
    mappingName_.Empty();
    loadedForCrc_ = storedCrc;
    if (!printer.NextGen_cannot_use_GetPrinterData_use_GetPrinterDataMandatoryWrapper_in_Printer_class_instead(
            CXString(kTableValue)) ||
        printer.GetPrinterDataType() != REG_BINARY) {
        return;
    }
    ByteBuffer block;
    try {
        block = CabCompressedBuffer::UncompressBuffer(printer.GetPrinterDataBuffer());
    } catch (const ExceptionInvalidData&) {
        return;  // damaged: no table
    }
    if (block.empty()) {
        return;
    }
    const std::optional<TrayMappingTable> table = TrayMappingTable::Decode(block);
    if (!table || !table->enabled || TrayMappingTable::ComputeCrc(block) != storedCrc) {
        return;
    }
    tableCrc_ = storedCrc;
    mappingName_ = table->name;
    for (const TrayMappingTable::Entry& entry : table->entries) {
        _tag_InputBinRec record;
        record.bin = entry.bin;
        // A tray text that names no tray is the automatic tray.
        const std::optional<ValueId> tray = ValueId::FromCpssString(FeatureId(FEAT_INPUT_TRAY), entry.trayText);
        record.trayValue = tray ? tray->GetNumber() : static_cast<int>(VAL_TRAY_AUTO_SELECT);
        CapabilityBlobs::SetText(record.name, entry.name);
        loaded_.push_back(record);
    }
}

void TrayHandler::EnsureLoaded()
{
    LoadTrayMappings();
    if (merged_ || busy_ || !Printer::IsValidHandle(printer_) || xdevmode_ == nullptr) {
        return;
    }
    // Naming the bins asks this handler again: the busy flag keeps it from merging once more.
    BusyScope busy(busy_);
    std::vector<_tag_InputBinRec> bins;
    MsCachedDeviceCapabilities cache(xdevmode_, capabilities_ != nullptr ? capabilities_->GetMode() : -1);
    cache.GetInputBinDataVector(printer_, bins);
    for (const _tag_InputBinRec& bin : bins) {
        if (FindLoadedByBin(bin.bin) != nullptr) {
            continue;
        }
        const ValueId tray(bin.trayValue);
        added_[bin.bin] = Mapping{tray, GetTrayName(tray, true)};
    }
    merged_ = !added_.empty();
}

void TrayHandler::BeforeLookup()
{
    if (!merged_ && !busy_) {
        EnsureLoaded();
    }
}

bool TrayHandler::SaveTrayMappings(const CXString& name)
{
    if (!Printer::IsValidHandle(printer_)) {
        return false;
    }
    TrayMappingTable table;
    table.name = name;
    table.enabled = true;
    for (const _tag_InputBinRec& record : loaded_) {
        table.entries.push_back({record.bin, ValueId(record.trayValue).GetAsCpssString(),
                                 CapabilityBlobs::GetText(record.name)});
    }
    const ByteBuffer block = table.Encode();
    const ByteBuffer compressed = CabCompressedBuffer::CompressBuffer(block, -1);
    const std::uint32_t crc = LittleEndian::ReadU32(block.data(), block.size(), 0);
    std::uint8_t crcBytes[4];
    LittleEndian::WriteU32(crcBytes, sizeof crcBytes, 0, crc);
    Printer printer(printer_);
    printer.NextGen_cannot_use_SetPrinterData_use_SetPrinterDataMandatoryWrapper_in_Printer_class_instead(
        CXString(kTableValue), REG_BINARY, compressed.data(), static_cast<DWORD>(compressed.size()));
    printer.NextGen_cannot_use_SetPrinterData_use_SetPrinterDataMandatoryWrapper_in_Printer_class_instead(
        CXString(kCrcValue), REG_DWORD, crcBytes, sizeof crcBytes);
    if (capabilities_ != nullptr) {
        // The bins of the blobs were made under the old table: the store lets them go now.
        const bool suspended = capabilities_->IsStoringSuspended();
        capabilities_->SetStoringSuspended(false);
        capabilities_->RefreshCachedBlobs();
        capabilities_->SetStoringSuspended(suspended);
    }
    printer.Invalidate1stLevelDevmodeCache();
    mappingName_ = name;
    tableCrc_ = crc;
    loadedForCrc_ = crc;
    return true;
}

bool TrayHandler::SetTrayMappings(const CXString& name, const std::vector<_tag_InputBinRec>& entries)
{
    loaded_ = entries;
    mappingName_ = name;
    return SaveTrayMappings(name);
}

void TrayHandler::ReloadInstalledTrayMappings()
{
    ClearMappings();
    loadedForCrc_.reset();
    LoadTrayMappings();
    DataModelFeatureServices* services = ProviderFeatureServices();
    if (loaded_.empty() || services == nullptr) {
        return;
    }
    const ListOfValuesSettingsReference installed = services->GetFeatureValues(MediaTrayPath());
    std::erase_if(loaded_,
                  [&](const _tag_InputBinRec& record) { return !installed.Contains(ValueId(record.trayValue)); });
}

void TrayHandler::RemoveUninstalledTrayMappings()
{
    DataModelFeatureServices* services = ProviderFeatureServices();
    if (services != nullptr && !services->IsFeatureSupported(FeatureIdWithContext(FeatureId(FEAT_MEDIA_SOURCE)), true) &&
        IsMediaTypeInTraysAllowed()) {
        std::vector<ValueId> trays;
        const FeatureIdWithContext mediaTypes{FeatureId(FEAT_OUTPUT_PAPER), FeatureId(FEAT_MEDIA),
                                              FeatureId(FEAT_MEDIA_TYPE)};
        for (const ValueId& type : services->GetFeatureValues(mediaTypes)) {
            if (type.GetNumber() >= DataModelCodes::FIRST_RUN_TIME_VALUE) {
                continue;
            }
            const std::optional<ValueId> tray =
                ValueId::FromCpssString(FeatureId(FEAT_INPUT_TRAY), type.GetAsCpssString());
            if (tray) {
                trays.push_back(*tray);
            }
        }
        if (!trays.empty()) {
            services->PublishAllowedValues(trays, {FeatureId(FEAT_INSTALLED_TRAYS), FeatureId(FEAT_INSTALLED_TRAY_VALUE)},
                                           true);
            services->PublishAllowedValues(trays, MediaTrayPath(), true);
        }
    }
    ReloadInstalledTrayMappings();
}

bool TrayHandler::IsTrayMappingEnabled()
{
    LoadTrayMappings();
    return !loaded_.empty();
}

void TrayHandler::GetMappedTrays(std::vector<_tag_InputBinRec>& trays)
{
    BeforeLookup();
    trays = loaded_;
}

CXString TrayHandler::GetTrayMappingName()
{
    BeforeLookup();
    return loaded_.empty() ? CXString() : mappingName_;
}

CXString TrayHandler::GetTrayMappingDescription(int bin)
{
    BeforeLookup();
    if (const _tag_InputBinRec* entry = FindLoadedByBin(bin)) {
        return CXString::Formatted(u"\"%s\" (%d) is mapped to \"%s\"", CapabilityBlobs::GetText(entry->name), bin,
                                   ValueId(entry->trayValue).GetAsCpssString());
    }
    return CXString::Formatted(u"Unmapped (%d)", bin);
}

int TrayHandler::GetMsTrayId(const ValueId& tray, bool skipLoaded)
{
    BeforeLookup();
    if (!skipLoaded) {
        for (const _tag_InputBinRec& entry : loaded_) {
            if (entry.trayValue == tray.GetNumber()) {
                return entry.bin;
            }
        }
    }
    for (const auto& [bin, mapping] : added_) {
        if (mapping.tray == tray) {
            return bin;
        }
    }
    return 0;
}

ValueId TrayHandler::GetTrayValueId(int bin)
{
    BeforeLookup();
    if (bin == kAutoBin) {
        return ValueId(VAL_TRAY_AUTO_SELECT);
    }
    if (const _tag_InputBinRec* entry = FindLoadedByBin(bin)) {
        return ValueId(entry->trayValue);
    }
    if (const auto found = added_.find(static_cast<std::uint16_t>(bin)); bin >= 0 && bin <= 0xFFFF && found != added_.end()) {
        return found->second.tray;
    }
    return ValueId(VAL_TRAY_AUTO_SELECT);
}

DataModelIds::tagValueEnum TrayHandler::GetTrayEnum(int bin)
{
    BeforeLookup();
    if (const _tag_InputBinRec* entry = FindLoadedByBin(bin)) {
        return static_cast<tagValueEnum>(entry->trayValue);
    }
    if (const auto found = added_.find(static_cast<std::uint16_t>(bin)); bin >= 0 && bin <= 0xFFFF && found != added_.end()) {
        return found->second.tray.GetValueEnum();
    }
    return VAL_UNSPECIFIED;
}

bool TrayHandler::IsMsTrayIdMapped(int bin)
{
    BeforeLookup();
    if (bin == kAutoBin) {
        return true;
    }
    return FindLoadedByBin(bin) != nullptr ||
           (bin >= 0 && bin <= 0xFFFF && added_.count(static_cast<std::uint16_t>(bin)) != 0);
}

bool TrayHandler::IsTrayValueMapped(const ValueId& tray)
{
    BeforeLookup();
    if (tray == ValueId(VAL_TRAY_AUTO_SELECT)) {
        return true;
    }
    return std::any_of(loaded_.begin(), loaded_.end(),
                       [&](const _tag_InputBinRec& entry) { return entry.trayValue == tray.GetNumber(); }) ||
           std::any_of(added_.begin(), added_.end(), [&](const auto& mapping) { return mapping.second.tray == tray; });
}

void TrayHandler::SetMsTrayIdForEnum(DataModelIds::tagValueEnum tray, int bin, const CXString& name)
{
    if (bin < 0 || bin > 0xFFFF) {
        return;  // no Windows bin
    }
    added_[static_cast<std::uint16_t>(bin)] = Mapping{ValueId(tray), name.IsEmpty() ? ProductNameOf(tray) : name};
    merged_ = true;
}

void TrayHandler::SetMsTrayId(const ValueId& tray, int bin, const CXString& name)
{
    SetMsTrayIdForEnum(tray.GetValueEnum(), bin, name);
}

void TrayHandler::SetMsTrayIdDefaultName(const ValueId& tray, int bin)
{
    SetMsTrayId(tray, bin, ProductNameOf(tray.GetNumber()));
}

CXString TrayHandler::GetTrayName(const ValueId& tray, bool skipLoaded)
{
    BeforeLookup();
    CXString name;
    if (!skipLoaded) {
        for (const _tag_InputBinRec& entry : loaded_) {
            if (entry.trayValue == tray.GetNumber()) {
                name = CapabilityBlobs::GetText(entry.name);
            }
        }
    }
    if (name.IsEmpty()) {
        for (const auto& [bin, mapping] : added_) {
            if (mapping.tray == tray) {
                name = mapping.name;
                break;
            }
        }
    }
    if (name.IsEmpty() && productStrings_ != nullptr) {
        ValueId named = tray;
        if (IsTrayMediaType(tray) && GetTrayMediaTypeEnum(tray) != VAL_UNSPECIFIED) {
            named = ValueId(GetTrayMediaTypeEnum(tray));
        }
        name = productStrings_->GetStringForValue(named.GetNumber());
        if (name.IsEmpty()) {
            name = named.GetDisplayString();
        }
        if (name.IsEmpty()) {
            name = productStrings_->LoadStringW(ProductStringLoader::STRING_AUTOMATIC_TRAY);
        }
    }
    return name;
}

CXString TrayHandler::GetMsTrayName(int bin)
{
    BeforeLookup();
    if (bin != 0) {
        if (const _tag_InputBinRec* entry = FindLoadedByBin(bin)) {
            return CapabilityBlobs::GetText(entry->name);
        }
        if (const auto found = added_.find(static_cast<std::uint16_t>(bin));
            bin > 0 && bin <= 0xFFFF && found != added_.end()) {
            return found->second.name;
        }
    }
    if (productStrings_ == nullptr) {
        return CXString();
    }
    const bool required =
        settings_ != nullptr && settings_->GetOptionFeatureByContext(MediaTrayPath()).GetCapabilitiesNode().IsRequired();
    return required ? ProductNameOf(VAL_TRAY_AUTO_SELECT)
                    : productStrings_->LoadStringW(ProductStringLoader::STRING_AUTOMATIC_TRAY);
}

bool TrayHandler::IsTrayMediaType(const ValueId& tray)
{
    const CXString text = tray.GetAsCpssString();
    return !text.IsEmpty() && ValueId::DoesValueIdExist(FeatureId(FEAT_MEDIA_TYPE), text);
}

DataModelIds::tagValueEnum TrayHandler::GetTrayMediaTypeEnum(const ValueId& tray)
{
    BeforeLookup();
    if (!IsTrayMediaType(tray)) {
        return VAL_UNSPECIFIED;
    }
    const std::optional<ValueId> type = ValueId::FromCpssString(FeatureId(FEAT_MEDIA_TYPE), tray.GetAsCpssString());
    return type && type->GetNumber() < DataModelCodes::FIRST_RUN_TIME_VALUE ? type->GetValueEnum() : VAL_UNSPECIFIED;
}

bool TrayHandler::IsMediaTypeInTraysAllowed()
{
    if (!productDataRead_) {
        productDataRead_ = true;
        if (Printer::IsValidHandle(printer_)) {
            try {
                productData_ = ProductDataFile::LoadForPrinter(printer_);
            } catch (const TalvoException&) {
                // A printer without product data lets no media type stand for a tray.
            }
        }
    }
    return productData_ != nullptr && productData_->IsMediaTypeInTraysAllowed();
}

CXString TrayHandler::ProductNameOf(int value) const
{
    // Without product strings a tray still has the name the value's own text gives.
    const CXString name = productStrings_ != nullptr ? productStrings_->GetStringForValue(value) : CXString();
    return name.IsEmpty() ? ValueId(value).GetDisplayString() : name;
}

DataModelFeatureServices* TrayHandler::ProviderFeatureServices() const
{
    return servicesProvider_ != nullptr ? servicesProvider_->GetFeatureServices() : nullptr;
}

const _tag_InputBinRec* TrayHandler::FindLoadedByBin(int bin) const
{
    for (const _tag_InputBinRec& entry : loaded_) {
        if (entry.bin == bin) {
            return &entry;
        }
    }
    return nullptr;
}
