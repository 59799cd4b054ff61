#include "MediaHandlerImpl.h"

#include "t2core/ApplicationFeatureServicesBase.h"
#include "t2util/TalvoException.h"

namespace {

// Windows bin numbers of the public DEVMODE documentation.
constexpr int kDmbinManual = 4;
constexpr int kDmbinAuto = 7;
constexpr int kDmbinFormSource = 15;

// The display units a size defined in dimension's unit is shown in.
ValueId UnitsOf(const Dimension& dimension)
{
    return ValueId(dimension.GetUnit() == Dimension::Inch ? DataModelIds::VAL_DISPLAY_UNITS_INCHES
                                                          : DataModelIds::VAL_DISPLAY_UNITS_METRIC);
}

}  // namespace

MediaHandlerImpl::MediaHandlerImpl(ApplicationFeatureServicesBase* services) : services_(services) {}

MediaHandlerImpl::~MediaHandlerImpl() = default;

PageSizeDictionaryImpl& MediaHandlerImpl::Dictionary()
{
    if (!dictionary_) {
        dictionary_ = std::make_unique<PageSizeDictionaryImpl>(nullptr, true);
    }
    return *dictionary_;
}

std::vector<PageSize> MediaHandlerImpl::Unflagged(const std::vector<PageSizeDictionaryEntry*>& entries)
{
    std::vector<PageSize> sizes;
    for (PageSizeDictionaryEntry* entry : entries) {
        if (!entry->IsFlaggedForDeletion()) {
            sizes.emplace_back(*entry);
        }
    }
    return sizes;
}

PageSize MediaHandlerImpl::AddCustomFromDimensions(const Dimension& width, const Dimension& length)
{
    const ValueId units = UnitsOf(width);
    const CXString name = PageSizeDictionaryEntryImpl::FormatDimensions(width, length, units, true);
    PageSizeDictionaryImpl& dictionary = Dictionary();
    const int msId = dictionary.GetCustomSizeMsId(name);
    return PageSize(
        dictionary.AddNewEntry(width, length, units, DataModelIds::PAGE_SIZE_TYPE_CUSTOM, name, msId, CXString()));
}

bool MediaHandlerImpl::AnyExist(const Dimension& width, const Dimension& length)
{
    if (services_) {
        return services_->AnyExist(width, length);
    }
    return Dictionary().AnyExist(width, length);
}

bool MediaHandlerImpl::Exists(const ValueId& value)
{
    if (services_) {
        return services_->Exists(value);
    }
    const PageSizeDictionaryEntry* entry = Dictionary().GetPageSizeEntryRef(value);
    return entry && !entry->IsFlaggedForDeletion();
}

std::vector<PageSize> MediaHandlerImpl::GetPageSizes(const CXString& name)
{
    if (services_) {
        return services_->GetPageSizesByName(name);
    }
    return Unflagged(Dictionary().GetPageSizeEntryRefs(name));
}

std::vector<PageSize> MediaHandlerImpl::GetPageSizes(int msId, bool noFallback)
{
    if (services_) {
        return services_->GetPageSizesByMsId(msId, noFallback);
    }
    return Unflagged(Dictionary().GetPageSizeEntryRefsByMsId(msId));
}

std::vector<PageSize> MediaHandlerImpl::GetPageSizes(int kind)
{
    if (services_) {
        return services_->GetPageSizesByPageSizeType(kind);
    }
    std::vector<PageSize> sizes;
    for (int part : PageSizeKindParts(kind)) {
        std::vector<PageSize> partSizes = Unflagged(Dictionary().GetPageSizeEntryRefs(part));
        sizes.insert(sizes.end(), partSizes.begin(), partSizes.end());
    }
    return sizes;
}

std::vector<PageSize> MediaHandlerImpl::GetPageSizes(const Dimension& width, const Dimension& length, bool filter,
                                                     bool addIfEmpty)
{
    if (services_) {
        return services_->GetPageSizesByDimensions(width, length, filter, addIfEmpty);
    }
    // Without a data model's offer there is nothing to filter by.
    std::vector<PageSize> sizes = Unflagged(Dictionary().GetPageSizeEntryRefs(width, length));
    if (sizes.empty() && addIfEmpty) {
        sizes.push_back(AddCustomFromDimensions(width, length));
    }
    return sizes;
}

PageSize MediaHandlerImpl::GetPageSize(const ValueId& value)
{
    if (services_) {
        return services_->GetPageSize(value);
    }
    PageSizeDictionaryEntry* entry = Dictionary().GetPageSizeEntryRef(value);
    if (!entry) {
        T2_THROW(InvalidArgument, u"MediaHandler::GetPageSize", u"page-size value %d is not in the dictionary",
                 value.GetNumber());
    }
    return PageSize(*entry);
}

PageSize MediaHandlerImpl::GetBestMatchPageSize(const Dimension& width, const Dimension& length,
                                                const ValueId& mediaType, bool byDefaultUnits,
                                                std::vector<PageSize>* candidates)
{
    if (services_) {
        return services_->GetBestMatchPageSize(width, length, mediaType, byDefaultUnits, candidates);
    }
    std::vector<PageSize> own;
    std::vector<PageSize>& list = candidates ? *candidates : own;
    if (list.empty()) {
        list = GetPageSizes(width, length, true, true);
    }
    PageSize best = list.front();
    if (list.size() > 1) {
        bool decided = false;
        if (mediaType.GetValueEnum() == DataModelIds::VAL_MEDIA_TYPE_ENVELOPE) {
            for (const PageSize& size : list) {
                if (size.GetPageSizeType() == DataModelIds::PAGE_SIZE_TYPE_ENVELOPE) {
                    best = size;
                    decided = true;
                    break;
                }
            }
        }
        for (std::size_t i = 0; !decided && i < list.size(); ++i) {
            const int kind = list[i].GetPageSizeType();
            if (kind == DataModelIds::PAGE_SIZE_TYPE_ENVELOPE || kind == DataModelIds::PAGE_SIZE_TYPE_UNLISTED) {
                continue;
            }
            best = list[i];
            decided = kind == DataModelIds::PAGE_SIZE_TYPE_STANDARD;
        }
    }
    list.front() = best;
    return best;
}

PageSize MediaHandlerImpl::AddNewMsForm(const Dimension& width, const Dimension& length, const ValueId& units,
                                        bool windowsForm, int msId, const CXString& formName)
{
    if (services_) {
        return services_->AddNewMsForm(width, length, units, windowsForm, msId, formName);
    }
    const CXString display =
        windowsForm ? PageSizeDictionaryEntryImpl::FormatDimensions(width, length, units, true) : CXString();
    return PageSize(Dictionary().AddNewEntry(
        width, length, units,
        windowsForm ? DataModelIds::PAGE_SIZE_TYPE_WINDOWS_FORM : DataModelIds::PAGE_SIZE_TYPE_NAMED_FORM, display,
        msId, formName));
}

void MediaHandlerImpl::SetDefaultMargins(const Dimension& left, const Dimension& top, const Dimension& right,
                                         const Dimension& bottom)
{
    if (services_) {
        services_->SetDefaultMargins(left, top, right, bottom);
        return;
    }
    Dictionary().SetDefaultMargins(left, top, right, bottom);
}

void MediaHandlerImpl::ClearPageSizeData()
{
    if (services_) {
        services_->ClearPageSizeData();
        return;
    }
    if (!dictionary_) {
        return;
    }
    // The added sizes go; the margins stay.
    Dimension left(0.0, Dimension::Inch), top(0.0, Dimension::Inch), right(0.0, Dimension::Inch),
        bottom(0.0, Dimension::Inch);
    dictionary_->GetDefaultMargins(left, top, right, bottom);
    dictionary_ = std::make_unique<PageSizeDictionaryImpl>(nullptr, true);
    dictionary_->SetDefaultMargins(left, top, right, bottom);
}

void MediaHandlerImpl::ClearResolutionMapping()
{
    if (services_) {
        services_->ClearResolutionMapping();
    }
}

const MediaHandlerImpl::TrayMapping* MediaHandlerImpl::FindMappingByTray(const ValueId& tray) const
{
    for (const TrayMapping& mapping : trays_) {
        if (mapping.tray == tray) {
            return &mapping;
        }
    }
    return nullptr;
}

const MediaHandlerImpl::TrayMapping* MediaHandlerImpl::FindMappingByBin(int bin) const
{
    for (const TrayMapping& mapping : trays_) {
        if (mapping.bin == bin) {
            return &mapping;
        }
    }
    return nullptr;
}

int MediaHandlerImpl::GetMsTrayId(const ValueId& tray, bool skipLoaded)
{
    if (services_) {
        return services_->GetMsTrayId(tray, skipLoaded);
    }
    if (const TrayMapping* mapping = FindMappingByTray(tray)) {
        return mapping->bin;
    }
    switch (tray.GetNumber()) {
        case DataModelIds::VAL_TRAY_AUTO_SELECT:
            return kDmbinFormSource;
        case DataModelIds::VAL_TRAY_BYPASS:
            return kDmbinManual;
        default:
            return 0;
    }
}

ValueId MediaHandlerImpl::GetTrayValueId(int bin)
{
    if (services_) {
        return services_->GetTrayValueId(bin);
    }
    if (const TrayMapping* mapping = FindMappingByBin(bin)) {
        return mapping->tray;
    }
    switch (bin) {
        case kDmbinAuto:
        case kDmbinFormSource:
            return ValueId(DataModelIds::VAL_TRAY_AUTO_SELECT);
        case kDmbinManual:
            return ValueId(DataModelIds::VAL_TRAY_BYPASS);
        default:
            return ValueId();
    }
}

DataModelIds::tagValueEnum MediaHandlerImpl::GetTrayEnum(int bin)
{
    if (services_) {
        return services_->GetTrayEnum(bin);
    }
    return GetTrayValueId(bin).GetValueEnum();
}

CXString MediaHandlerImpl::GetTrayName(const ValueId& tray, bool skipLoaded)
{
    if (services_) {
        return services_->GetTrayName(tray, skipLoaded);
    }
    if (const TrayMapping* mapping = FindMappingByTray(tray); mapping && !mapping->name.IsEmpty()) {
        return mapping->name;
    }
    return tray.GetDisplayString();
}

bool MediaHandlerImpl::IsTrayMediaType(const ValueId& tray)
{
    return services_ ? services_->IsTrayMediaType(tray) : false;
}

bool MediaHandlerImpl::IsTrayMappingEnabled()
{
    return services_ ? services_->IsTrayMappingEnabled() : false;
}

void MediaHandlerImpl::GetMappedTrays(std::vector<_tag_InputBinRec>& trays)
{
    if (services_) {
        services_->GetMappedTrays(trays);
    }
}

void MediaHandlerImpl::SetMsTrayId(const ValueId& tray, int bin, const CXString& name)
{
    if (services_) {
        services_->SetMsTrayId(tray, bin, name);
        return;
    }
    // One mapping per bin, as a tray handler keeps them.
    for (TrayMapping& mapping : trays_) {
        if (mapping.bin == bin) {
            mapping.tray = tray;
            mapping.name = name;
            return;
        }
    }
    trays_.push_back({tray, bin, name});
}
