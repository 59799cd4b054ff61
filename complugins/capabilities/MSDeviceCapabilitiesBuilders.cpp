// The builders: each turns the data model's view of the printer into one blob. They run only with
// the data model's interfaces (kept by IntegrateSourceData) and ask it through its capability
// interface, its settings and its media handler, which passes page-size and tray questions on to
// the program's application feature services.
#include "capabilities/MSDeviceCapabilities.h"

#include "t2core/CapabilityInterface.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/ListOfValuesRef.h"
#include "t2core/MediaHandler.h"
#include "t2core/SourceDataIntegratorInterfaces.h"
#include "t2util/CForms.h"
#include "t2util/DataModelIds.h"
#include "t2util/OperatingSystem.h"
#include "t2util/PrintDriver.h"
#include "t2util/ProductData.h"
#include "t2util/ProductStringLoader.h"
#include "t2util/TalvoException.h"
#include "t2util/TextResourceLoader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

using namespace DataModelIds;

// The paper blob holds at most so many records.
constexpr std::size_t kMostPaperRecords = 374;
// The custom placeholder's Windows paper number.
constexpr std::uint16_t kCustomPaperId = 256;
// Bin numbers from here up are the printer's own.
constexpr int kFirstOwnBin = 257;
constexpr int kLastBin = 0xFFFF;
constexpr int kAutoBin = 15;  // DMBIN_FORMSOURCE
constexpr std::size_t kBinNameCharacters = 24;

constexpr int kMaximumCopies = 9999;

FeatureIdWithContext Path(std::initializer_list<int> features)
{
    FeatureIdWithContext path;
    for (const int feature : features) {
        path.PushFeature(FeatureId(feature));
    }
    return path;
}

// The media features asked for inside FEAT_MEDIA.
bool IsMediaFeature(int feature)
{
    switch (feature) {
        case FEAT_MEDIA_SIZE:
        case FEAT_PAGE_SIZE:
        case FEAT_MEDIA_COLOR:
        case FEAT_MEDIA_TYPE:
        case FEAT_MEDIA_TAB_COUNT:
        case FEAT_MEDIA_PREDRILLED:
        case FEAT_MEDIA_WEIGHT:
        case FEAT_INPUT_TRAY:
        case FEAT_MEDIA_DISPLAY_UNITS:
        case FEAT_MANUAL_FEED:
            return true;
        default:
            return false;
    }
}

int Tenths(const Dimension& d)
{
    return d.GetIntValue(Dimension::TenthMillimeter);
}

// The order of the kinds in the paper blob: standard, envelope, user custom, custom, named form,
// Windows form, placeholder, then the others by their number.
int KindRank(int kind)
{
    static constexpr int kOrder[] = {PAGE_SIZE_TYPE_STANDARD,     PAGE_SIZE_TYPE_ENVELOPE,   PAGE_SIZE_TYPE_USER_CUSTOM,
                                     PAGE_SIZE_TYPE_CUSTOM,       PAGE_SIZE_TYPE_NAMED_FORM, PAGE_SIZE_TYPE_WINDOWS_FORM,
                                     PAGE_SIZE_TYPE_CUSTOM_PLACEHOLDER};
    for (std::size_t i = 0; i < std::size(kOrder); ++i) {
        if (kOrder[i] == kind) {
            return static_cast<int>(i);
        }
    }
    return static_cast<int>(std::size(kOrder));
}

// Letter, Legal, A4 and A3 first, then the others by number.
int MsIdRank(int msId)
{
    static constexpr int kOrder[] = {1, 5, 9, 8};
    for (std::size_t i = 0; i < std::size(kOrder); ++i) {
        if (kOrder[i] == msId) {
            return static_cast<int>(i);
        }
    }
    return static_cast<int>(std::size(kOrder));
}

bool ComparePaperRecords(const PaperDatabaseRecord& a, const PaperDatabaseRecord& b, int preferredUnits)
{
    if (KindRank(a.kind) != KindRank(b.kind)) {
        return KindRank(a.kind) < KindRank(b.kind);
    }
    if (KindRank(a.kind) == KindRank(-1) && a.kind != b.kind) {
        return a.kind < b.kind;
    }
    const bool aPreferred = a.units == preferredUnits;
    const bool bPreferred = b.units == preferredUnits;
    if (aPreferred != bPreferred) {
        return aPreferred;
    }
    if (MsIdRank(a.msPaperId) != MsIdRank(b.msPaperId)) {
        return MsIdRank(a.msPaperId) < MsIdRank(b.msPaperId);
    }
    return a.msPaperId < b.msPaperId;
}

bool ComparePaperRecordsInches(const PaperDatabaseRecord& a, const PaperDatabaseRecord& b)
{
    return ComparePaperRecords(a, b, VAL_DISPLAY_UNITS_INCHES);
}

bool ComparePaperRecordsMetric(const PaperDatabaseRecord& a, const PaperDatabaseRecord& b)
{
    return ComparePaperRecords(a, b, VAL_DISPLAY_UNITS_METRIC);
}

// The automatic bin first, then by bin number.
bool CompareInputBinRecords(const _tag_InputBinRec& a, const _tag_InputBinRec& b)
{
    if ((a.bin == kAutoBin) != (b.bin == kAutoBin)) {
        return a.bin == kAutoBin;
    }
    return a.bin < b.bin;
}

bool CompareResolutionRecords(const ResolutionEnumsRecord& a, const ResolutionEnumsRecord& b)
{
    if (a.orderClass != b.orderClass) {
        return a.orderClass < b.orderClass;
    }
    if (a.crossFeed != b.crossFeed) {
        return a.crossFeed < b.crossFeed;
    }
    return a.feed < b.feed;
}

// The Windows bin of a tray value that has none mapped yet, 0 for a value of no bin of its own.
int StandardBinOf(int tray)
{
    switch (tray) {
        case VAL_UNSPECIFIED:
        case VAL_TRAY_AUTO_SELECT:
            return kAutoBin;
        case VAL_TRAY_ENVELOPE_FEEDER:
            return 6;  // DMBIN_ENVELOPE
        case VAL_TRAY_LOWER:
            return 2;  // DMBIN_LOWER
        case VAL_TRAY_LARGE_CAPACITY:
            return 11;  // DMBIN_LARGECAPACITY
        case VAL_TRAY_ENVELOPE_MANUAL:
            return 5;  // DMBIN_ENVMANUAL
        case VAL_TRAY_UPPER:
            return 1;  // DMBIN_UPPER
        case VAL_TRAY_AUTO:
            return 7;  // DMBIN_AUTO
        case VAL_TRAY_MIDDLE:
            return 3;  // DMBIN_MIDDLE
        case VAL_TRAY_BYPASS:
            return 4;  // DMBIN_MANUAL
        case VAL_TRAY_LARGE_FORMAT:
            return 10;  // DMBIN_LARGEFMT
        case VAL_TRAY_SMALL_FORMAT:
            return 9;  // DMBIN_SMALLFMT
        default:
            return 0;
    }
}

// Names must tell bins apart: a later bin of a name in use gets its end replaced by "~N".
void MakeBinNamesUnique(std::vector<_tag_InputBinRec>& records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const _tag_InputBinRec& a, const _tag_InputBinRec& b) { return a.bin < b.bin; });
    const auto inUse = [&](const CXString& name, std::size_t except) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (i != except && CapabilityBlobs::GetText(records[i].name) == name) {
                return true;
            }
        }
        return false;
    };
    std::map<std::u16string, int> suffixes;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CXString name = CapabilityBlobs::GetText(records[i].name);
        bool earlier = false;
        for (std::size_t j = 0; j < i; ++j) {
            earlier = earlier || CapabilityBlobs::GetText(records[j].name) == name;
        }
        if (!earlier) {
            continue;
        }
        int& n = suffixes[name.str()];
        CXString candidate;
        do {
            const CXString suffix = CXString::Formatted(u"~%d", ++n);
            const int keep = std::max(0, static_cast<int>(name.GetLength()) - static_cast<int>(suffix.GetLength()));
            candidate = CXString::Formatted(u"%s%s", name.Left(keep), suffix).Left(kBinNameCharacters - 1);
        } while (inUse(candidate, i));
        CapabilityBlobs::SetText(records[i].name, candidate);
    }
}

}  // namespace

bool MSDeviceCapabilities::IsAvailable(const FeatureIdWithContext& path) const
{
    return integrator_ != nullptr && integrator_->GetCapabilityInterface().IsFeatureAvailable(path, true, true);
}

bool MSDeviceCapabilities::IsAvailable(int feature) const
{
    return IsAvailable(IsMediaFeature(feature) ? Path({FEAT_MEDIA, feature}) : Path({feature}));
}

ListOfFeaturesRef MSDeviceCapabilities::Settings() const
{
    return services_ != nullptr ? services_->GetRootListOfFeatures() : integrator_->GetSettings();
}

MediaHandler* MSDeviceCapabilities::Media() const
{
    return integrator_ != nullptr ? &integrator_->GetMediaHandler() : nullptr;
}

CXString MSDeviceCapabilities::ValueName(int value)
{
    const CXString name = ProductStringLoader().GetStringForValue(value, Product());
    return name.IsEmpty() ? ValueId(value).GetDisplayString() : name;
}

void MSDeviceCapabilities::KeepBuilt(Family family, std::optional<ByteBuffer> blob)
{
    BlobSlot& slot = blobs_.at(family);
    const std::uint32_t crc = blob ? CapabilityBlobs::GetStoredCrc(*blob, CrcOffsetOf(family)) : 0;
    const bool changed = blob.has_value() != slot.bytes.has_value() || crc != slot.builtCrc;
    slot.bytes = std::move(blob);
    slot.builtCrc = crc;
    if (changed) {
        changedFlags_ |= FamilyBit(family);
    }
}

void MSDeviceCapabilities::RebuildCapabilityBlobs(std::uint32_t flags)
{
    if (integrator_ == nullptr) {
        return;
    }
    if ((flags & BLOB_PAPER) != 0) {
        BuildPaperBlob();
    }
    if ((flags & BLOB_BINS) != 0) {
        BuildBinBlob();
    }
    if ((flags & BLOB_MEDIA_TYPES) != 0) {
        BuildMediaValueBlob(FAMILY_MEDIA_TYPES);
    }
    if ((flags & BLOB_MEDIA_COLORS) != 0) {
        BuildMediaValueBlob(FAMILY_MEDIA_COLORS);
    }
    if ((flags & BLOB_MEDIA_READY) != 0) {
        BuildMediaReadyBlob();
    }
    if ((flags & BLOB_DEPENDENT_FILES) != 0) {
        BuildDependentFilesBlob();
    }
    if ((flags & BLOB_DEVICE_WORDS) != 0) {
        BuildDeviceWordsBlob();
    }
    if ((flags & BLOB_RESOLUTIONS) != 0) {
        BuildResolutionBlob();
    }
    if ((flags & BLOB_STAPLE) != 0) {
        BuildStapleBlob();
    }
}

void MSDeviceCapabilities::BuildPaperBlob()
{
    MediaHandler& media = *Media();
    if (!IsAvailable(FEAT_OUTPUT_PAPER)) {
        media.ClearPageSizeData();
        KeepBuilt(FAMILY_PAPER, std::nullopt);
        changedFlags_ |= BLOB_PAPER;
        return;
    }
    const ListOfValuesSettingsReference values =
        integrator_->GetCapabilityInterface().GetAllowedValues(Path({FEAT_OUTPUT_PAPER, FEAT_MEDIA, FEAT_PAGE_SIZE}));
    const std::size_t n = std::min(values.GetNumValues(), kMostPaperRecords);
    const std::size_t capacity = std::min(2 * n + 1, kMostPaperRecords);
    CForms* forms = FormsList();

    CapabilityBlobs::PaperBlob blob;
    for (const ValueId& value : values) {
        if (blob.records.size() >= capacity) {
            break;
        }
        if (value.GetValueEnum() == VAL_PAGE_SIZE_CUSTOM) {
            continue;
        }
        const PageSize size = media.GetPageSize(value);
        const int kind = size.GetPageSizeType();
        if (kind == PAGE_SIZE_TYPE_UNLISTED || kind == PAGE_SIZE_TYPE_CUSTOM || kind == PAGE_SIZE_TYPE_CUSTOM_PLACEHOLDER) {
            continue;
        }
        const int width = Tenths(size.GetWidth());
        const int length = Tenths(size.GetLength());
        // Landscape sizes are the portrait ones turned: none of their own.
        if (length < width) {
            continue;
        }
        const CXString& formName = size.GetMsFormName();
        const CXString& display = size.GetDisplayString();
        PaperDatabaseRecord record;
        record.msPaperId = static_cast<std::uint16_t>(size.GetMsId());
        record.width = width;
        record.length = length;
        record.pageSizeValue = value.GetNumber();
        record.units = size.GetUnits().GetNumber();
        record.kind = kind;
        const CXString name = kind == PAGE_SIZE_TYPE_WINDOWS_FORM && !formName.IsEmpty() ? formName : display;
        CapabilityBlobs::SetText(record.name, name);
        const _TLV_FORM_INFO* form = forms != nullptr ? forms->GetFormW(CapabilityBlobs::GetText(record.name)) : nullptr;
        record.formNumber = form != nullptr ? form->number : 0;
        blob.records.push_back(record);
        // A size the spooler knows by another name is listed under that name as well.
        if (kind != PAGE_SIZE_TYPE_WINDOWS_FORM && !formName.IsEmpty() && formName != display &&
            blob.records.size() < capacity) {
            PaperDatabaseRecord named = record;
            named.kind = PAGE_SIZE_TYPE_NAMED_FORM;
            CapabilityBlobs::SetText(named.name, formName);
            named.formNumber = record.msPaperId;
            blob.records.push_back(named);
        }
    }

    const bool inches = OperatingSystem::UseEnglishPaperSizes();
    const bool hasCustom = std::any_of(blob.records.begin(), blob.records.end(),
                                       [](const PaperDatabaseRecord& r) { return r.msPaperId == kCustomPaperId; });
    if (!hasCustom && blob.records.size() < capacity) {
        const ValueId standard(inches ? VAL_PAGE_SIZE_LETTER : VAL_PAGE_SIZE_A4);
        const PageSize size = media.GetPageSize(standard);
        PaperDatabaseRecord placeholder;
        placeholder.msPaperId = kCustomPaperId;
        placeholder.formNumber = kCustomPaperId;
        placeholder.width = Tenths(size.GetWidth());
        placeholder.length = Tenths(size.GetLength());
        placeholder.pageSizeValue = standard.GetNumber();
        placeholder.units = size.GetUnits().GetNumber();
        placeholder.kind = PAGE_SIZE_TYPE_CUSTOM_PLACEHOLDER;
        CapabilityBlobs::SetText(placeholder.name,
                                 TextResourceLoader::LoadStringW(TextResourceLoader::TEXT_CUSTOM_PAPER_SIZE));
        blob.records.push_back(placeholder);
    }
    std::stable_sort(blob.records.begin(), blob.records.end(),
                     inches ? ComparePaperRecordsInches : ComparePaperRecordsMetric);
    blob.formsCrc = formsCrc_;
    blob.customFormsCrc = customFormsCrc_;
    KeepBuilt(FAMILY_PAPER, CapabilityBlobs::WritePaperBlob(blob));
}

void MSDeviceCapabilities::CollectDeviceBins(bool addAll, std::vector<_tag_InputBinRec>& records)
{
    MediaHandler& media = *Media();
    CapabilityInterface& capabilities = integrator_->GetCapabilityInterface();
    std::vector<ValueId> trays;
    std::map<int, int> stateOf;  // installed tray value to its state
    constexpr std::uint64_t kOwnTraysBits = 0x200 | 0x400 | 0x80000;
    if ((driverCapability_ & kOwnTraysBits) == 0 && IsAvailable(FEAT_MEDIA_SOURCE)) {
        trays = capabilities.GetAllowedValues(Path({FEAT_MEDIA_SOURCE, FEAT_MEDIA_SOURCE_TRAY})).GetValues();
    } else if (IsAvailable(FEAT_INPUT_TRAY)) {
        trays = capabilities.GetAllowedValues(Path({FEAT_MEDIA, FEAT_INPUT_TRAY})).GetValues();
        if (services_ != nullptr) {
            const ListOfValuesRef installed = Settings().GetListOfValues(FeatureId(FEAT_INSTALLED_TRAYS));
            if (installed.IsSupported() && installed.GetItemType() == FeatureType::ListOfFeatures) {
                for (std::size_t i = 0; i < installed.GetNumItems(); ++i) {
                    const ListOfFeaturesRef item = installed.GetListOfFeatures(i);
                    const OptionFeatureRef tray = item.GetOptionFeature(FeatureId(FEAT_INSTALLED_TRAY_VALUE));
                    const OptionFeatureRef state = item.GetOptionFeature(FeatureId(FEAT_INSTALLED_TRAY_STATE));
                    stateOf[tray.GetValue().GetNumber()] =
                        state.IsSpecified() ? state.GetValue().GetNumber() : static_cast<int>(VAL_UNSPECIFIED);
                }
            }
        }
    }

    if (addAll && std::find(trays.begin(), trays.end(), ValueId(VAL_TRAY_AUTO_SELECT)) == trays.end()) {
        _tag_InputBinRec automatic;
        automatic.bin = kAutoBin;
        automatic.trayValue = VAL_TRAY_AUTO_SELECT;
        CapabilityBlobs::SetText(automatic.name,
                                 TextResourceLoader::LoadStringW(TextResourceLoader::TEXT_AUTOMATIC_BIN));
        records.push_back(automatic);
    }
    for (auto tray = trays.rbegin(); tray != trays.rend(); ++tray) {
        const auto state = stateOf.find(tray->GetNumber());
        if (state != stateOf.end() && state->second == VAL_INSTALLED_TRAY_HIDDEN) {
            continue;
        }
        int bin = media.GetMsTrayId(*tray, true);
        bool allocated = false;
        if (bin == 0) {
            bin = StandardBinOf(tray->GetNumber());
        }
        if (bin == 0) {
            if (media.IsTrayMediaType(*tray)) {
                bin = tray->GetNumber();
            } else {
                for (int candidate = kFirstOwnBin; candidate <= kLastBin; ++candidate) {
                    if (media.GetTrayEnum(candidate) == VAL_UNSPECIFIED) {
                        bin = candidate;
                        allocated = true;
                        break;
                    }
                }
            }
        }
        if (bin <= 0 || bin > kLastBin) {
            continue;  // no bin number is left for it
        }
        _tag_InputBinRec record;
        record.bin = static_cast<std::uint16_t>(bin);
        record.trayValue = tray->GetNumber();
        CapabilityBlobs::SetText(record.name, media.GetTrayName(*tray, true));
        media.SetMsTrayId(*tray, bin, CapabilityBlobs::GetText(record.name));
        if (addAll || allocated) {
            records.push_back(record);
        }
    }
}

void MSDeviceCapabilities::BuildBinBlob()
{
    MediaHandler& media = *Media();
    std::vector<_tag_InputBinRec> records;
    records.reserve(64);
    sourceAvailable_ = IsAvailable(FEAT_MEDIA_SOURCE);
    CollectDeviceBins(true, records);
    if (media.IsTrayMappingEnabled() && (services_ == nullptr || services_->GetSettingsScope() == 1)) {
        std::vector<_tag_InputBinRec> mapped;
        media.GetMappedTrays(mapped);
        for (const _tag_InputBinRec& tray : mapped) {
            const auto same = std::find_if(records.begin(), records.end(),
                                           [&](const _tag_InputBinRec& r) { return r.bin == tray.bin; });
            if (same != records.end()) {
                same->trayValue = tray.trayValue;
                std::copy(std::begin(tray.name), std::end(tray.name), std::begin(same->name));
            } else {
                records.push_back(tray);
            }
        }
        CollectDeviceBins(false, records);
    }
    MakeBinNamesUnique(records);
    std::stable_sort(records.begin(), records.end(), CompareInputBinRecords);
    if (records.empty()) {
        KeepBuilt(FAMILY_BINS, std::nullopt);
        changedFlags_ |= BLOB_BINS;
        return;
    }
    KeepBuilt(FAMILY_BINS, CapabilityBlobs::WriteBinBlob(records));
}

void MSDeviceCapabilities::BuildMediaValueBlob(Family family)
{
    const bool types = family == FAMILY_MEDIA_TYPES;
    const int feature = types ? FEAT_MEDIA_TYPE : FEAT_MEDIA_COLOR;
    if (types && !IsAvailable(FEAT_MEDIA_TYPE)) {
        KeepBuilt(family, std::nullopt);
        return;
    }
    const FeatureIdWithContext path = Path({FEAT_OUTPUT_PAPER, FEAT_MEDIA, feature});
    CapabilityInterface& capabilities = integrator_->GetCapabilityInterface();
    std::vector<MediaValueRecord> records;
    if (services_ != nullptr && !capabilities.GetCapabilitiesNode(path).IsRequired()) {
        // "The printer's choice" comes first where the feature may be left unset.
        MediaValueRecord unset;
        unset.value = VAL_UNSPECIFIED;
        CapabilityBlobs::SetText(unset.name, TextResourceLoader::LoadStringW(TextResourceLoader::TEXT_PRINTER_DEFAULT));
        records.push_back(unset);
    }
    for (const ValueId& value : capabilities.GetAllowedValues(path)) {
        MediaValueRecord record;
        record.value = value.GetNumber();
        CapabilityBlobs::SetText(record.name, ValueName(value.GetNumber()));
        records.push_back(record);
    }
    KeepBuilt(family, CapabilityBlobs::WriteMediaValueBlob(records));
}

void MSDeviceCapabilities::BuildMediaReadyBlob()
{
    MediaHandler& media = *Media();
    const bool inches = OperatingSystem::UseEnglishPaperSizes();
    std::vector<MediaReadyRecord> records;
    const auto add = [&](const CXString& paper, const CXString& mediaType) {
        for (const MediaReadyRecord& r : records) {
            if (CapabilityBlobs::GetText(r.paperName).CompareNoCase(paper) == 0 &&
                CapabilityBlobs::GetText(r.mediaTypeName).CompareNoCase(mediaType) == 0) {
                return;
            }
        }
        MediaReadyRecord record;
        CapabilityBlobs::SetText(record.paperName, paper);
        CapabilityBlobs::SetText(record.mediaTypeName, mediaType);
        records.push_back(record);
    };
    if (services_ != nullptr) {
        const ListOfValuesRef installed = Settings().GetListOfValues(FeatureId(FEAT_INSTALLED_TRAYS));
        if (installed.IsSupported() && installed.GetItemType() == FeatureType::ListOfFeatures) {
            for (std::size_t i = 0; i < installed.GetNumItems(); ++i) {
                const ListOfFeaturesRef item = installed.GetListOfFeatures(i);
                // The tray's paper of the output paper, else of its media.
                bool inOutputPaper = true;
                ValueId paper = item.GetOptionFeature(Path({FEAT_OUTPUT_PAPER, FEAT_MEDIA, FEAT_PAGE_SIZE})).GetValue();
                if (paper.IsUnspecified()) {
                    inOutputPaper = false;
                    paper = item.GetOptionFeature(Path({FEAT_MEDIA, FEAT_PAGE_SIZE})).GetValue();
                }
                if (paper.IsUnspecified()) {
                    continue;
                }
                const ValueId mediaType =
                    item.GetOptionFeature(inOutputPaper ? Path({FEAT_OUTPUT_PAPER, FEAT_MEDIA, FEAT_MEDIA_TYPE})
                                                        : Path({FEAT_MEDIA, FEAT_MEDIA_TYPE}))
                        .GetValue();
                const CXString mediaName = mediaType.IsUnspecified() ? CXString() : ValueName(mediaType.GetNumber());
                if (media.Exists(paper)) {
                    add(media.GetPageSize(paper).GetDisplayString(), mediaName);
                    continue;
                }
                const Dimension width =
                    item.GetDimensionFeature(Path({FEAT_MEDIA, FEAT_MEDIA_SIZE, FEAT_MEDIA_WIDTH})).GetValue();
                const Dimension length =
                    item.GetDimensionFeature(Path({FEAT_MEDIA, FEAT_MEDIA_SIZE, FEAT_MEDIA_LENGTH})).GetValue();
                const std::vector<PageSize> sizes = media.GetPageSizes(width, length, true, false);
                if (sizes.empty()) {
                    add(inches ? CXString::Formatted(u"%.2f x %.2f inches", width.GetValue(Dimension::Inch),
                                                     length.GetValue(Dimension::Inch))
                               : CXString::Formatted(u"%.1f x %.1f mm", width.GetValue(Dimension::Millimeter),
                                                     length.GetValue(Dimension::Millimeter)),
                        mediaName);
                }
                for (const PageSize& size : sizes) {
                    add(size.GetDisplayString(), mediaName);
                }
            }
        }
    }
    if (records.empty()) {
        add(media.GetPageSize(ValueId(inches ? VAL_PAGE_SIZE_LETTER : VAL_PAGE_SIZE_A4)).GetDisplayString(), CXString());
    }
    KeepBuilt(FAMILY_MEDIA_READY, CapabilityBlobs::WriteMediaReadyBlob(records));
}

void MSDeviceCapabilities::BuildDependentFilesBlob()
{
    std::vector<DependentFileRecord> records;
    records.reserve(32);
    try {
        for (const CXString& path : PrintDriver::GetDriverDependentFiles(printer_)) {
            // DC_FILEDEPENDENCIES names files, not their folders.
            const int slash = path.ReverseFind(u'\\');
            DependentFileRecord record;
            CapabilityBlobs::SetText(record.name, slash >= 0 ? path.Mid(slash + 1) : path);
            records.push_back(record);
        }
    } catch (const ExceptionPrintDriverFailure&) {
        records.clear();
    }
    KeepBuilt(FAMILY_DEPENDENT_FILES, CapabilityBlobs::WriteDependentFilesBlob(records));
}

void MSDeviceCapabilities::BuildDeviceWordsBlob()
{
    MediaHandler& media = *Media();
    CapabilityInterface& capabilities = integrator_->GetCapabilityInterface();
    const ListOfFeaturesRef settings = Settings();
    DeviceCapabilityWords words;
    if (media.IsTrayMappingEnabled()) {
        words.flags |= DeviceCapabilityWords::TRAY_MAPPING;
    }

    collateAvailable_ = IsAvailable(FEAT_COLLATION);
    if (collateAvailable_) {
        words.flags |= DeviceCapabilityWords::COLLATE;
        words.collate = capabilities.GetAllowedValues(Path({FEAT_COLLATION})).Contains(ValueId(VAL_COLLATED)) ? 1 : 0;
        const ProductData* product = Product();
        const int copyMode = settings.GetOptionFeature(FeatureId(FEAT_COPY_MODE)).GetValue().GetNumber();
        if (product != nullptr && product->IsModelRequireDriverCollation() &&
            settings.GetOptionFeature(Path({FEAT_DEVICE_SETTINGS, FEAT_HARD_DISK})).GetValue() !=
                ValueId(VAL_HARD_DISK_INSTALLED) &&
            settings.GetOptionFeature(FeatureId(FEAT_JOB_TYPE)).GetValue() == ValueId(VAL_JOB_TYPE_NORMAL) &&
            (copyMode == VAL_COPY_MODE_NORMAL || copyMode == VAL_COPY_MODE_SORTED || copyMode == VAL_COPY_MODE_PROOF)) {
            // Such a printer collates only with a disk: the driver does it instead.
            words.collate = 0;
        }
    }
    if (services_ != nullptr && IsAvailable(FEAT_COLOR_CAPABLE)) {
        words.flags |= DeviceCapabilityWords::COLOR;
        words.color = settings.GetBooleanFeature(FeatureId(FEAT_COLOR_CAPABLE)).GetValue() ? 1 : 0;
    }
    if (IsAvailable(FEAT_COPY_COUNT)) {
        words.flags |= DeviceCapabilityWords::COPIES;
        std::int32_t minimum = 1;
        std::int32_t maximum = kMaximumCopies;
        capabilities.GetIntegerRange(Path({FEAT_COPY_COUNT}), minimum, maximum);
        words.maxCopies = static_cast<std::uint32_t>(std::clamp(maximum, 0, kMaximumCopies));
    }
    if (IsAvailable(FEAT_SIDES_IMAGED)) {
        words.flags |= DeviceCapabilityWords::DUPLEX;
        const FeatureIdWithContext unit = Path({FEAT_DEVICE_SETTINGS, FEAT_DUPLEX_UNIT});
        if (services_ != nullptr && IsAvailable(unit)) {
            words.duplex = settings.GetOptionFeature(unit).GetValue() == ValueId(VAL_DUPLEX_UNIT_INSTALLED) ? 1 : 0;
        } else {
            const ListOfValuesSettingsReference sides = capabilities.GetAllowedValues(Path({FEAT_SIDES_IMAGED}));
            words.duplex =
                sides.Contains(ValueId(VAL_DUPLEX_LONG_EDGE)) || sides.Contains(ValueId(VAL_DUPLEX_SHORT_EDGE)) ? 1 : 0;
        }
    }
    if (services_ != nullptr) {
        const struct {
            int feature;
            std::uint32_t bit;
            std::uint32_t* word;
        } integers[] = {{FEAT_PRINTER_MEMORY, DeviceCapabilityWords::MEMORY, &words.memory},
                        {FEAT_PRINT_RATE, DeviceCapabilityWords::PRINT_RATE, &words.printRate},
                        {FEAT_PAGES_PER_MINUTE, DeviceCapabilityWords::PAGES_PER_MINUTE, &words.pagesPerMinute}};
        for (const auto& integer : integers) {
            if (IsAvailable(integer.feature)) {
                words.flags |= integer.bit;
                *integer.word =
                    static_cast<std::uint32_t>(settings.GetIntegerFeature(FeatureId(integer.feature)).GetValue());
            }
        }
        if (IsAvailable(FEAT_PRINT_RATE_UNIT)) {
            words.flags |= DeviceCapabilityWords::RATE_UNIT;
            words.rateUnit = static_cast<std::uint32_t>(
                settings.GetOptionFeature(FeatureId(FEAT_PRINT_RATE_UNIT)).GetValue().GetNumber());
        }
    }
    // The extents are the ranges of the paper's width and length, which the data model keeps for
    // no length: they stay unanswered (their bit clear) rather than answered as 0.
    KeepBuilt(FAMILY_DEVICE_WORDS, CapabilityBlobs::WriteDeviceWordsBlob(words));
}

void MSDeviceCapabilities::BuildStapleBlob()
{
    std::uint32_t staple = 0;
    if (services_ != nullptr && IsAvailable(FEAT_STAPLER)) {
        staple = Settings().GetOptionFeature(FeatureId(FEAT_STAPLER)).GetValue() == ValueId(VAL_STAPLER_INSTALLED) ? 1 : 0;
    }
    KeepBuilt(FAMILY_STAPLE, CapabilityBlobs::WriteStapleBlob(staple));
}

void MSDeviceCapabilities::BuildResolutionBlob()
{
    const ListOfFeaturesRef settings = Settings();
    const ResolutionFeatureRef feature = settings.GetResolutionFeature(FeatureId(FEAT_RESOLUTION));
    Resolution standard(600, 600, Resolution::kDotsPerInch);
    std::vector<Resolution> values;
    values.reserve(9);
    if (IsAvailable(FEAT_RESOLUTION)) {
        standard = feature.GetDefaultValue();
        values = feature.GetAllowedValues();
    }
    CapabilityBlobs::ResolutionBlob blob;
    bool defaultFound = false;
    for (const Resolution& value : values) {
        ResolutionEnumsRecord record;
        record.crossFeed = value.GetX();
        record.feed = value.GetY();
        if (value.GetX() == 200 && value.GetY() == 200) {
            record.orderClass = 2;
            blob.has200By200 = true;
        } else {
            record.orderClass = 1;
        }
        if (value.GetX() == standard.GetX() && value.GetY() == standard.GetY()) {
            record.orderClass = 0;
            defaultFound = true;
        }
        const CXString format = TextResourceLoader::LoadStringW(value.GetUnit() == Resolution::kDotsPerInch
                                                                    ? TextResourceLoader::TEXT_RESOLUTION_DPI
                                                                    : TextResourceLoader::TEXT_RESOLUTION);
        CapabilityBlobs::SetText(record.displayText, CXString::Formatted(format.c_str(), value.GetX(), value.GetY()));
        blob.records.push_back(record);
    }
    if (!defaultFound && !blob.records.empty()) {
        const auto first600 = std::find_if(blob.records.begin(), blob.records.end(), [](const ResolutionEnumsRecord& r) {
            return r.crossFeed == 600 && r.feed == 600;
        });
        (first600 != blob.records.end() ? *first600 : blob.records.front()).orderClass = 0;
    }
    std::stable_sort(blob.records.begin(), blob.records.end(), CompareResolutionRecords);
    const std::uint32_t before = blobs_.at(FAMILY_RESOLUTIONS).builtCrc;
    KeepBuilt(FAMILY_RESOLUTIONS, CapabilityBlobs::WriteResolutionBlob(blob));
    if (blobs_.at(FAMILY_RESOLUTIONS).builtCrc != before) {
        Media()->ClearResolutionMapping();
    }
}
