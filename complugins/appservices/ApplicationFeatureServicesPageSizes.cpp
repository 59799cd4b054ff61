// The page-size and forms side of ApplicationFeatureServices.
//
// Two dictionaries answer: the primary one (the product's sizes) first, then the forms one, which
// also learns the spooler's forms from the paper records. Letter, A4 and the MS ids 1 and 9 are
// always the primary dictionary's, so that they never wait for a sync of the forms.
#include "appservices/ApplicationFeatureServices.h"
#include "capabilities/MSDeviceCapabilities.h"
#include "capabilities/MsCachedDeviceCapabilities.h"
#include "devmode/XDevmode.h"
#include "t2core/DataModelLibraryImport.h"

#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelSettingsInterface.h"
#include "t2core/MediaServices.h"
#include "t2core/PageSizeDictionary.h"
#include "t2util/CForms.h"
#include "t2util/DriverLoadedContext.h"
#include "t2util/Printer.h"
#include "t2util/ProductStringLoader.h"
#include "t2util/TextResourceLoader.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kStandard = DataModelIds::PAGE_SIZE_TYPE_STANDARD;
constexpr int kEnvelope = DataModelIds::PAGE_SIZE_TYPE_ENVELOPE;
constexpr int kUserCustom = DataModelIds::PAGE_SIZE_TYPE_USER_CUSTOM;
constexpr int kNamedForm = DataModelIds::PAGE_SIZE_TYPE_NAMED_FORM;
constexpr int kWindowsForm = DataModelIds::PAGE_SIZE_TYPE_WINDOWS_FORM;
constexpr int kUnlisted = DataModelIds::PAGE_SIZE_TYPE_UNLISTED;
constexpr int kCustom = DataModelIds::PAGE_SIZE_TYPE_CUSTOM;
constexpr int kPlaceholder = DataModelIds::PAGE_SIZE_TYPE_CUSTOM_PLACEHOLDER;

// Windows paper numbers from here up are custom sizes.
constexpr int kFirstCustomMsId = 10000;
constexpr int kMsIdLetter = 1;
constexpr int kMsIdA4 = 9;

bool IsCustomKind(int kind)
{
    return kind == kUserCustom || kind == kWindowsForm || kind == kCustom || kind == kPlaceholder;
}

// The entries not flagged for deletion, appended as page sizes.
void AppendUnflagged(const std::vector<PageSizeDictionaryEntry*>& entries, std::vector<PageSize>& sizes)
{
    for (PageSizeDictionaryEntry* entry : entries) {
        if (entry && !entry->IsFlaggedForDeletion()) {
            sizes.emplace_back(*entry);
        }
    }
}

// A fixed text field up to its terminating zero (the whole field when it has none).
template <std::size_t N>
CXString FieldText(const char16_t (&field)[N])
{
    std::size_t length = 0;
    while (length < N && field[length] != u'\0') {
        ++length;
    }
    return CXString(field, length);
}

// True when the dictionary has the saved custom size of that name and paper number already.
bool HasCustomSize(PageSizeDictionary& dictionary, const CXString& name, int msId)
{
    for (const PageSizeDictionaryEntry* entry : dictionary.GetPageSizeEntryRefsByMsId(msId)) {
        if (entry->GetPageSizeType() == kUserCustom && entry->GetDisplayString() == name) {
            return true;
        }
    }
    return false;
}

// Path 210 > 168: the page size of the media collection.
FeatureIdWithContext MediaPageSizePath()
{
    return FeatureIdWithContext{FeatureId(DataModelIds::FEAT_MEDIA), FeatureId(DataModelIds::FEAT_PAGE_SIZE)};
}

}  // namespace

void ApplicationFeatureServices::GetFormsPageSizeDictionary(bool useProductStrings)
{
    if (formsDictionary_) {
        return;
    }
    MediaServices& media = DelayImports::DataModelLibrary().Media();
    ProductStringLoader* loader = useProductStrings ? UsableProductStrings() : nullptr;
    if (loader) {
        TextResourceLoader::Initialize(printer_, false);
    }
    formsDictionary_ = media.CreatePageSizeDictionary(loader, true);
}

void ApplicationFeatureServices::GetPrimaryPageSizeDictionary(bool useProductStrings)
{
    if (primaryDictionary_) {
        return;
    }
    MediaServices& media = DelayImports::DataModelLibrary().Media();
    ProductStringLoader* loader = useProductStrings ? UsableProductStrings() : nullptr;
    if (loader) {
        TextResourceLoader::Initialize(printer_, false);
        primaryDictionary_ = media.CreatePageSizeDictionary(loader, false);
    } else {
        primaryDictionary_ = media.CreatePageSizeDictionary(nullptr, true);
    }
}

bool ApplicationFeatureServices::AnyExist(const Dimension& width, const Dimension& length)
{
    GetPrimaryPageSizeDictionary(true);
    if (primaryDictionary_ && primaryDictionary_->AnyExist(width, length)) {
        return true;
    }
    SyncFormsDatabase(false, false);
    return formsDictionary_ && formsDictionary_->AnyExist(width, length);
}

bool ApplicationFeatureServices::Exists(const ValueId& value)
{
    GetPrimaryPageSizeDictionary(true);
    PageSizeDictionaryEntry* entry = primaryDictionary_ ? primaryDictionary_->GetPageSizeEntryRef(value) : nullptr;
    if (!entry) {
        SyncFormsDatabase(false, false);
        entry = formsDictionary_ ? formsDictionary_->GetPageSizeEntryRef(value) : nullptr;
    }
    return entry && !entry->IsFlaggedForDeletion();
}

void ApplicationFeatureServices::CollectPageSizesByName(PageSizeDictionary* dictionary, const CXString& name,
                                                        std::vector<PageSize>& sizes)
{
    sizes.clear();
    if (dictionary && !name.IsEmpty()) {
        AppendUnflagged(dictionary->GetPageSizeEntryRefs(name), sizes);
    }
}

void ApplicationFeatureServices::CollectPageSizesByMsId(PageSizeDictionary* dictionary, int msId, bool noFallback,
                                                        std::vector<PageSize>& sizes)
{
    sizes.clear();
    if (msId == 0) {
        return;
    }
    if (dictionary) {
        AppendUnflagged(dictionary->GetPageSizeEntryRefsByMsId(msId), sizes);
    }
    bool markedCustom = false;
    if (sizes.empty()) {
        // The first paper record of that spooler form decides; a copy, since GetPageSize may sync.
        for (std::size_t i = 0; i < paperRecords_.size(); ++i) {
            if (paperRecords_[i].formNumber != msId) {
                continue;
            }
            const PaperDatabaseRecord record = paperRecords_[i];
            if (record.kind == kPlaceholder) {
                markedCustom = true;
            } else {
                sizes.push_back(GetPageSize(ValueId(record.pageSizeValue)));
            }
            break;
        }
    }
    if (sizes.empty() && !noFallback && !markedCustom) {
        CForms* forms = FormsList();
        if (forms && msId > 0 && msId <= forms->GetNumForms()) {
            if (const _TLV_FORM_INFO* form = forms->GetFormW(msId)) {
                const Dimension width(form->width, Dimension::ThousandthMillimeter);
                const Dimension length(form->length, Dimension::ThousandthMillimeter);
                sizes = GetPageSizesByDimensions(width, length, true, true);
            }
        }
    }
}

void ApplicationFeatureServices::CollectPageSizesByDimensions(PageSizeDictionary* dictionary, const Dimension& width,
                                                              const Dimension& length, bool filter, bool addIfEmpty,
                                                              std::vector<PageSize>& sizes)
{
    if (!dictionary) {
        return;
    }
    AppendUnflagged(dictionary->GetPageSizeEntryRefs(width, length), sizes);
    if (filter) {
        if (DataModelFeatureServices* features = GetFeatureServices()) {
            const ListOfValuesSettingsReference allowed = features->GetFeatureValues(MediaPageSizePath());
            std::erase_if(sizes, [&](const PageSize& size) { return !allowed.Contains(size.GetValueId()); });
        } else if (!paperRecords_.empty()) {
            std::erase_if(sizes, [](const PageSize& size) { return size.GetMsId() == 0; });
        }
    }
    if (sizes.empty() && addIfEmpty) {
        sizes.push_back(AddCustomPageSize(width, length, CXString(), 0, kCustom, true));
    }
}

std::vector<PageSize> ApplicationFeatureServices::GetPageSizesByName(const CXString& name)
{
    std::vector<PageSize> sizes;
    GetPrimaryPageSizeDictionary(true);
    CollectPageSizesByName(primaryDictionary_.get(), name, sizes);
    if (sizes.empty()) {
        SyncFormsDatabase(false, true);
        CollectPageSizesByName(formsDictionary_.get(), name, sizes);
    }
    return sizes;
}

std::vector<PageSize> ApplicationFeatureServices::GetPageSizesByMsId(int msId, bool noFallback)
{
    std::vector<PageSize> sizes;
    if (msId == kMsIdLetter || msId == kMsIdA4) {
        GetPrimaryPageSizeDictionary(true);
        CollectPageSizesByMsId(primaryDictionary_.get(), msId, true, sizes);
    } else {
        SyncFormsDatabase(false, false);
        CollectPageSizesByMsId(formsDictionary_.get(), msId, noFallback, sizes);
    }
    return sizes;
}

std::vector<PageSize> ApplicationFeatureServices::GetPageSizesByPageSizeType(int kind)
{
    SyncFormsDatabase(false, false);
    std::vector<PageSize> sizes;
    if (!formsDictionary_) {
        return sizes;
    }
    for (int part : PageSizeKindParts(kind)) {
        AppendUnflagged(formsDictionary_->GetPageSizeEntryRefs(part), sizes);
    }
    return sizes;
}

std::vector<PageSize> ApplicationFeatureServices::GetPageSizesByDimensions(const Dimension& width,
                                                                           const Dimension& length, bool filter,
                                                                           bool addIfEmpty)
{
    std::vector<PageSize> sizes;
    GetPrimaryPageSizeDictionary(true);
    CollectPageSizesByDimensions(primaryDictionary_.get(), width, length, false, false, sizes);
    if (sizes.empty()) {
        SyncFormsDatabase(false, false);
        CollectPageSizesByDimensions(formsDictionary_.get(), width, length, filter, addIfEmpty, sizes);
    }
    return sizes;
}

PageSize ApplicationFeatureServices::MakePageSizeFromDictionary(PageSizeDictionary* dictionary, const ValueId& value)
{
    if (!dictionary) {
        return PageSize();
    }
    PageSizeDictionaryEntry* entry = dictionary->GetPageSizeEntryRef(value);
    if (!entry) {
        return PageSize();
    }
    if (!entry->IsFlaggedForDeletion()) {
        return PageSize(*entry);
    }
    // Asked for by value, a deleted size comes back as a custom size of its dimensions.
    std::unique_ptr<PageSizeDictionaryEntry> revived = entry->Clone();
    revived->SetFlaggedForDeletion(false);
    revived->SetPageSizeType(kCustom);
    dictionary->ReplaceEntry(*revived);
    PageSizeDictionaryEntry* replaced = dictionary->GetPageSizeEntryRef(value);
    return replaced ? PageSize(*replaced) : PageSize(std::as_const(*revived));
}

PageSize ApplicationFeatureServices::GetPageSize(const ValueId& value)
{
    if (value == ValueId(DataModelIds::VAL_PAGE_SIZE_LETTER) || value == ValueId(DataModelIds::VAL_PAGE_SIZE_A4)) {
        GetPrimaryPageSizeDictionary(true);
        return MakePageSizeFromDictionary(primaryDictionary_.get(), value);
    }
    SyncFormsDatabase(false, false);
    return MakePageSizeFromDictionary(formsDictionary_.get(), value);
}

PageSize ApplicationFeatureServices::GetBestMatchPageSize(const Dimension& width, const Dimension& length,
                                                          const ValueId& mediaType, bool byDefaultUnits,
                                                          std::vector<PageSize>* candidates)
{
    SyncFormsDatabase(false, false);
    std::vector<PageSize> own;
    std::vector<PageSize>& list = candidates ? *candidates : own;
    if (list.empty()) {
        list = GetPageSizesByDimensions(width, length, true, true);
    }
    if (list.empty()) {
        return PageSize();
    }
    PageSize best = list.front();
    if (list.size() == 1) {
        return best;
    }

    if (byDefaultUnits) {
        ValueId units;
        if (settings_) {
            const FeatureIdWithContext path{FeatureId(DataModelIds::FEAT_MEDIA),
                                            FeatureId(DataModelIds::FEAT_MEDIA_DISPLAY_UNITS)};
            units = settings_->GetOptionFeatureByContext(path).GetDefaultValue();
        } else {
            units = GetDefaultMeasurementUnits();
        }
        best = GetPageSize(ValueId(units == ValueId(DataModelIds::VAL_DISPLAY_UNITS_METRIC)
                                       ? DataModelIds::VAL_PAGE_SIZE_A4
                                       : DataModelIds::VAL_PAGE_SIZE_LETTER));
    } else {
        auto envelope = list.end();
        if (mediaType == ValueId(DataModelIds::VAL_MEDIA_TYPE_ENVELOPE)) {
            envelope = std::find_if(list.begin(), list.end(),
                                    [](const PageSize& size) { return size.GetPageSizeType() == kEnvelope; });
        }
        if (envelope != list.end()) {
            best = *envelope;
        } else {
            auto current = list.end();
            if (settings_) {
                // The page size of the job's output paper.
                const FeatureIdWithContext path{FeatureId(DataModelIds::FEAT_OUTPUT_PAPER),
                                                FeatureId(DataModelIds::FEAT_MEDIA),
                                                FeatureId(DataModelIds::FEAT_PAGE_SIZE)};
                const ValueId value = settings_->GetOptionFeatureByContext(path).GetValue();
                current = std::find_if(list.begin(), list.end(),
                                       [&](const PageSize& size) { return size.GetValueId() == value; });
            }
            if (current != list.end()) {
                best = *current;
            } else {
                // Prefer a standard sheet; envelopes and turned sizes only when nothing else fits.
                for (const PageSize& size : list) {
                    const int kind = size.GetPageSizeType();
                    if (kind == kEnvelope || kind == kUnlisted) {
                        continue;
                    }
                    best = size;
                    if (kind == kStandard) {
                        break;
                    }
                }
            }
        }
    }
    list.front() = best;
    return best;
}

PageSize ApplicationFeatureServices::AddNewMsForm(const Dimension& width, const Dimension& length, const ValueId& units,
                                                  bool windowsForm, int msId, const CXString& formName)
{
    GetFormsPageSizeDictionary(true);
    const int kind = windowsForm ? kWindowsForm : kNamedForm;
    // Each sync hands the same forms again: answer the entry made the first time.
    PageSize size;
    bool found = false;
    for (PageSizeDictionaryEntry* entry : formsDictionary_->GetPageSizeEntryRefs(width, length)) {
        if (entry->GetPageSizeType() == kind && entry->GetMsId() == msId && entry->GetMsFormName() == formName) {
            size = PageSize(*entry);
            found = true;
            break;
        }
    }
    if (!found) {
        const CXString displayName = windowsForm ? CustomSizeName(width, length, units) : CXString();
        size = PageSize(formsDictionary_->AddNewEntry(width, length, units, kind, displayName, msId, formName));
    }
    if (msId != 0) {
        formsSynced_ = true;
    }
    return size;
}

PageSize ApplicationFeatureServices::AddCustomPageSize(const Dimension& width, const Dimension& length,
                                                       const CXString& name, int msId, int kind, bool publish)
{
    GetFormsPageSizeDictionary(true);
    const ValueId units = GetDefaultMeasurementUnits();
    const CXString shownName = name.IsEmpty() ? CustomSizeName(width, length, units) : name;
    const int id = msId > 0 ? msId : formsDictionary_->GetCustomSizeMsId(shownName);
    const PageSize size(formsDictionary_->AddNewEntry(width, length, units, kind, shownName, id, CXString()));
    if (publish) {
        if (DataModelFeatureServices* features = GetFeatureServices()) {
            features->PublishAllowedValues({size.GetValueId()}, MediaPageSizePath(), true);
        }
    }
    return size;
}

void ApplicationFeatureServices::SyncFormsDatabase(bool force, bool useProductStrings)
{
    DriverLoadedContext context;
    XDevmode* settings = GetXDevmode(true);
    const bool inSpooler = context.IsSpoolerContext();
    GetFormsPageSizeDictionary(useProductStrings || !inSpooler);

    formsSynced_ = (formsSynced_ || settings_ != nullptr) && formsDictionary_ != nullptr;
    if (formsSynced_ && !force) {
        return;
    }
    if (Printer::IsValidHandle(printer_) && settings) {
        LoadPaperRecords(*settings, paperRecords_);
        formsSynced_ = !paperRecords_.empty();
    }
    if (!formsSynced_ || !formsDictionary_) {
        return;
    }
    // By index over copies: AddNewMsForm and the dictionary may call back into this object.
    for (std::size_t i = 0; i < paperRecords_.size(); ++i) {
        const PaperDatabaseRecord record = paperRecords_[i];
        const CXString recordName = FieldText(record.name);
        const Dimension width(record.width, Dimension::TenthMillimeter);
        const Dimension length(record.length, Dimension::TenthMillimeter);
        if (record.kind == kPlaceholder) {
            continue;
        }
        if (record.kind == kWindowsForm) {
            AddNewMsForm(width, length, ValueId(DataModelIds::VAL_DISPLAY_UNITS_FORM), true, record.msPaperId,
                         recordName);
            continue;
        }
        if (record.kind == kUserCustom) {
            // Saved custom sizes become forms only where the spooler's own database is kept.
            if (inSpooler) {
                const int id =
                    record.msPaperId > 0 ? record.msPaperId : formsDictionary_->GetCustomSizeMsId(recordName);
                if (!HasCustomSize(*formsDictionary_, recordName, id)) {
                    formsDictionary_->AddCustomSize(recordName, width, length, GetDefaultMeasurementUnits(), id);
                }
            }
            continue;
        }
        PageSizeDictionaryEntry* entry = formsDictionary_->GetPageSizeEntryRef(ValueId(record.pageSizeValue));
        if (!entry) {
            continue;
        }
        if (entry->GetMsId() == 0) {
            entry->SetMsId(record.msPaperId);
        }
        CXString shown = entry->GetOverrideDisplayString();
        if (shown.IsEmpty()) {
            shown = entry->GetMsFormName();
        }
        if (shown.IsEmpty()) {
            shown = entry->GetDefaultDisplayString();
        }
        if (shown != recordName) {
            entry->SetMsFormName(recordName);
        }
    }
}

bool ApplicationFeatureServices::ContainsPageSizeType(const std::vector<PageSize>& sizes, int kind)
{
    if (sizes.empty()) {
        return false;
    }
    if (IsCompositePageSizeKind(kind)) {
        const std::vector<int> parts = PageSizeKindParts(kind);
        return std::any_of(sizes.begin(), sizes.end(), [&](const PageSize& size) {
            return std::find(parts.begin(), parts.end(), size.GetPageSizeType()) != parts.end();
        });
    }
    const auto first =
        std::find_if(sizes.begin(), sizes.end(), [&](const PageSize& size) { return size.GetPageSizeType() == kind; });
    if (first == sizes.end()) {
        return false;
    }
    // The Japanese postcard is fed as an envelope but is none.
    return !(kind == kEnvelope && first->GetValueId() == ValueId(DataModelIds::VAL_PAGE_SIZE_JAPANESE_POSTCARD));
}

bool ApplicationFeatureServices::ContainsCustomPageSize(const std::vector<PageSize>& sizes, int msId)
{
    if (msId >= kFirstCustomMsId || sizes.empty()) {
        return true;
    }
    return std::any_of(sizes.begin(), sizes.end(),
                       [](const PageSize& size) { return IsCustomKind(size.GetPageSizeType()); });
}

bool ApplicationFeatureServices::IsCustomMsPaperId(int msId)
{
    if (msId >= kFirstCustomMsId) {
        return true;
    }
    return ContainsCustomPageSize(GetPageSizesByMsId(msId, false), msId);
}

void ApplicationFeatureServices::ClearPageSizeData()
{
    formsSynced_ = false;
    paperRecords_.clear();
    formsDictionary_.reset();
    formsList_.reset();
}

void ApplicationFeatureServices::LoadPaperRecords(XDevmode& settings, std::vector<PaperDatabaseRecord>& records)
{
    const MSDeviceCapabilities* reader = GetMSDeviceCapabilities();
    MsCachedDeviceCapabilities cache(&settings, reader ? reader->GetMode() : -1);
    cache.GetPaperDatabaseVector(printer_, records);
}

std::unique_ptr<CForms> ApplicationFeatureServices::OpenFormsList()
{
    return std::make_unique<CForms>(printer_, true);
}

ProductStringLoader* ApplicationFeatureServices::UsableProductStrings() const
{
    return productStrings_ && Printer::IsValidHandle(printer_) ? productStrings_ : nullptr;
}

CXString ApplicationFeatureServices::CustomSizeName(const Dimension& width, const Dimension& length,
                                                    const ValueId& units) const
{
    const CXString dimensions =
        DelayImports::DataModelLibrary().Media().GetPageSizeStringFromDimensions(width, length, units, true);
    if (ProductStringLoader* loader = UsableProductStrings()) {
        const CXString format = loader->LoadStringW(ProductStringLoader::STRING_CUSTOM_PAPER_SIZE);
        if (!format.IsEmpty()) {
            return CXString::Formatted(format.c_str(), dimensions);
        }
    }
    return dimensions;
}

CForms* ApplicationFeatureServices::FormsList()
{
    if (!formsList_) {
        formsList_ = OpenFormsList();
    }
    return formsList_.get();
}
