#include "PageSizeDictionaryImpl.h"

#include "StandardPageSizes.h"
#include "t2util/Crc32.h"
#include "t2util/LittleEndian.h"
#include "t2util/Number.h"
#include "t2util/TalvoException.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kDefaultMargin = 0.25;  // inch

using namespace DataModelIds;

bool IsStoredKind(int kind)
{
    return kind >= PAGE_SIZE_TYPE_STANDARD && kind <= PAGE_SIZE_TYPE_CUSTOM_PLACEHOLDER;
}

// The product's own sizes among the standard ones, which every product has.
bool IsProductSize(int value)
{
    return value == VAL_PAGE_SIZE_LETTER || value == VAL_PAGE_SIZE_A4;
}

bool IsSizeUnits(const ValueId& units)
{
    const int n = units.GetNumber();
    return n == VAL_DISPLAY_UNITS_FORM || n == VAL_DISPLAY_UNITS_METRIC || n == VAL_DISPLAY_UNITS_INCHES;
}

// Throws for dimensions that no sheet can have.
void CheckDimensions(const char16_t* method, const Dimension& width, const Dimension& length)
{
    const double w = width.GetValue(Dimension::ThousandthMillimeter);
    const double l = length.GetValue(Dimension::ThousandthMillimeter);
    if (!(w > 0.0) || !(l > 0.0)) {
        T2_THROW(InvalidArgument, method, u"page size %s x %s mm: width and length must be above 0",
                 Number::ToText(w / 1000.0, 3), Number::ToText(l / 1000.0, 3));
    }
}

}  // namespace

PageSizeDictionaryImpl::PageSizeDictionaryImpl(ProductStringLoader* loader, bool allStandardSizes)
    : loader_(loader),
      margins_{Dimension(kDefaultMargin, Dimension::Inch), Dimension(kDefaultMargin, Dimension::Inch),
               Dimension(kDefaultMargin, Dimension::Inch), Dimension(kDefaultMargin, Dimension::Inch)}
{
    for (const StandardPageSize& row : StandardPageSizes()) {
        if (!allStandardSizes && !IsProductSize(row.value)) {
            continue;
        }
        const ValueId value(row.value);
        const ValueId units(row.unit == Dimension::Inch ? VAL_DISPLAY_UNITS_INCHES : VAL_DISPLAY_UNITS_METRIC);
        auto entry = std::make_unique<PageSizeDictionaryEntryImpl>(
            value, row.kind, row.msId, Dimension(row.width, row.unit), Dimension(row.length, row.unit), units);
        entry->SetAdobeNameString(CXString(row.adobeName));
        entry->SetMsFormName(CXString(row.formName));
        entry->SetDefaultDisplayString(CXString(row.formName));
        entries_.push_back(std::move(entry));
    }
}

bool PageSizeDictionaryImpl::SameLength(const Dimension& a, const Dimension& b)
{
    return std::fabs(a.GetValue(Dimension::ThousandthMillimeter) - b.GetValue(Dimension::ThousandthMillimeter)) <
           kMatchTolerance;
}

bool PageSizeDictionaryImpl::AnyExist(const Dimension& width, const Dimension& length) const
{
    for (const auto& entry : entries_) {
        if (!entry->IsFlaggedForDeletion() && SameLength(entry->GetWidth(), width) &&
            SameLength(entry->GetLength(), length)) {
            return true;
        }
    }
    return false;
}

bool PageSizeDictionaryImpl::Exists(const ValueId& value) const
{
    return IndexOf(value) < entries_.size();
}

std::size_t PageSizeDictionaryImpl::IndexOf(const ValueId& value) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i]->GetValueId() == value) {
            return i;
        }
    }
    return entries_.size();
}

PageSizeDictionaryEntry* PageSizeDictionaryImpl::GetPageSizeEntryRef(const ValueId& value)
{
    const std::size_t i = IndexOf(value);
    return i < entries_.size() ? entries_[i].get() : nullptr;
}

std::vector<PageSizeDictionaryEntry*> PageSizeDictionaryImpl::GetPageSizeEntryRefs(const Dimension& width,
                                                                                   const Dimension& length)
{
    std::vector<PageSizeDictionaryEntry*> found;
    for (const auto& entry : entries_) {
        if (SameLength(entry->GetWidth(), width) && SameLength(entry->GetLength(), length)) {
            found.push_back(entry.get());
        }
    }
    return found;
}

std::vector<PageSizeDictionaryEntry*> PageSizeDictionaryImpl::GetPageSizeEntryRefs(int kind)
{
    std::vector<PageSizeDictionaryEntry*> found;
    for (const auto& entry : entries_) {
        if (entry->GetPageSizeType() == kind) {
            found.push_back(entry.get());
        }
    }
    return found;
}

std::vector<PageSizeDictionaryEntry*> PageSizeDictionaryImpl::GetPageSizeEntryRefs(const CXString& name)
{
    std::vector<PageSizeDictionaryEntry*> found;
    if (name.IsEmpty()) {
        return found;
    }
    for (const auto& entry : entries_) {
        if (entry->GetDisplayString().CompareNoCase(name) == 0 || entry->GetMsFormName().CompareNoCase(name) == 0 ||
            entry->GetAdobeNameString().CompareNoCase(name) == 0) {
            found.push_back(entry.get());
        }
    }
    return found;
}

std::vector<PageSizeDictionaryEntry*> PageSizeDictionaryImpl::GetPageSizeEntryRefsByMsId(int msId)
{
    std::vector<PageSizeDictionaryEntry*> found;
    if (msId == 0) {
        return found;
    }
    for (const auto& entry : entries_) {
        if (entry->GetMsId() == msId) {
            found.push_back(entry.get());
        }
    }
    return found;
}

std::vector<PageSizeDictionaryEntry*> PageSizeDictionaryImpl::GetAllPageSizeEntryRefs()
{
    std::vector<PageSizeDictionaryEntry*> all;
    all.reserve(entries_.size());
    for (const auto& entry : entries_) {
        all.push_back(entry.get());
    }
    return all;
}

PageSizeDictionaryEntryImpl& PageSizeDictionaryImpl::Add(std::unique_ptr<PageSizeDictionaryEntryImpl> entry)
{
    entries_.push_back(std::move(entry));
    return *entries_.back();
}

PageSizeDictionaryEntry& PageSizeDictionaryImpl::AddNewEntry(const Dimension& width, const Dimension& length,
                                                             const ValueId& units, int kind,
                                                             const CXString& displayName, int msId,
                                                             const CXString& formName)
{
    static constexpr char16_t kMethod[] = u"PageSizeDictionary::AddNewEntry";
    CheckDimensions(kMethod, width, length);
    if (!IsStoredKind(kind)) {
        T2_THROW(InvalidArgument, kMethod, u"page-size kind %d is not one of %d to %d", kind, PAGE_SIZE_TYPE_STANDARD,
                 PAGE_SIZE_TYPE_CUSTOM_PLACEHOLDER);
    }
    if (!IsSizeUnits(units)) {
        T2_THROW(InvalidArgument, kMethod, u"units value %d is not %d, %d or %d", units.GetNumber(),
                 VAL_DISPLAY_UNITS_FORM, VAL_DISPLAY_UNITS_METRIC, VAL_DISPLAY_UNITS_INCHES);
    }
    if (nextValue_ == INT32_MAX) {
        T2_THROW(InternalError, kMethod, u"no page-size value is left for a new entry");
    }
    auto entry = std::make_unique<PageSizeDictionaryEntryImpl>(ValueId(nextValue_), kind, msId, width, length, units);
    ++nextValue_;
    entry->SetOverrideDisplayString(displayName);
    entry->SetMsFormName(formName);
    entry->SetDefaultDisplayString(entry->GetPageSizeStringFromDimensions(true));
    return Add(std::move(entry));
}

PageSizeDictionaryEntry& PageSizeDictionaryImpl::AddCustomSize(const CXString& name, const Dimension& width,
                                                               const Dimension& length, const ValueId& units, int msId)
{
    if (name.IsEmpty()) {
        T2_THROW(InvalidArgument, u"PageSizeDictionary::AddCustomSize", u"a custom size needs a name");
    }
    const int id = msId > 0 ? msId : GetCustomSizeMsId(name);
    return AddNewEntry(width, length, units, PAGE_SIZE_TYPE_USER_CUSTOM, name, id, CXString());
}

void PageSizeDictionaryImpl::ReplaceEntry(const PageSizeDictionaryEntry& entry)
{
    const std::size_t i = IndexOf(entry.GetValueId());
    if (i >= entries_.size()) {
        T2_THROW(InvalidArgument, u"PageSizeDictionary::ReplaceEntry", u"page-size value %d is not in the dictionary",
                 entry.GetValueId().GetNumber());
    }
    entries_[i] = std::make_unique<PageSizeDictionaryEntryImpl>(entry);
}

int PageSizeDictionaryImpl::GetCustomSizeMsId(const CXString& name) const
{
    for (const auto& entry : entries_) {
        if (entry->GetPageSizeType() == PAGE_SIZE_TYPE_USER_CUSTOM && entry->GetMsId() > 0 &&
            entry->GetDisplayString().CompareNoCase(name) == 0) {
            return entry->GetMsId();
        }
    }
    CXString folded = name;
    folded.MakeLower();
    // UTF-16LE bytes, so the number does not depend on the host's byte order.
    const std::u16string& units = folded.str();
    std::vector<std::uint8_t> bytes(units.size() * 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
        LittleEndian::WriteU16(bytes.data(), bytes.size(), 2 * i, units[i]);
    }
    constexpr int kRange = kLastCustomMsId - kFirstCustomMsId + 1;
    int id = kFirstCustomMsId + static_cast<int>(Crc32::Calculate(bytes.data(), bytes.size()) % kRange);
    // A number another size already has moves on to the next free one.
    for (int tries = 0; tries < kRange; ++tries) {
        bool taken = false;
        for (const auto& entry : entries_) {
            if (entry->GetMsId() == id) {
                taken = true;
                break;
            }
        }
        if (!taken) {
            return id;
        }
        id = id == kLastCustomMsId ? kFirstCustomMsId : id + 1;
    }
    T2_THROW(InternalError, u"PageSizeDictionary::GetCustomSizeMsId", u"no custom paper number is left for \"%s\"",
             name);
}

void PageSizeDictionaryImpl::GetDefaultMargins(Dimension& left, Dimension& top, Dimension& right,
                                               Dimension& bottom) const
{
    left = margins_[0];
    top = margins_[1];
    right = margins_[2];
    bottom = margins_[3];
}

void PageSizeDictionaryImpl::SetDefaultMargins(const Dimension& left, const Dimension& top, const Dimension& right,
                                               const Dimension& bottom)
{
    margins_[0] = left;
    margins_[1] = top;
    margins_[2] = right;
    margins_[3] = bottom;
}
