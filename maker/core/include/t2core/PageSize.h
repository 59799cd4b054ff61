// PageSize: a page size as a value, copied out of a dictionary entry. It stays valid after the
// dictionary is gone. One copied from an entry the caller may change takes an MS id and a form name
// back to that entry (SetMsId, SetMsFormName) while the entry lives.
#pragma once

#include "t2core/PageSizeDictionaryEntry.h"
#include "t2util/CXString.h"
#include "t2util/Dimension.h"
#include "t2util/ValueId.h"

#include <memory>

class PageSize {
public:
    // An empty page size: value VAL_UNSPECIFIED, kind 0, no MS id, 0 by 0 inches.
    PageSize() = default;
    // A copy of what entry holds.
    explicit PageSize(const PageSizeDictionaryEntry& entry)
        : value_(entry.GetValueId()),
          kind_(entry.GetPageSizeType()),
          msId_(entry.GetMsId()),
          width_(entry.GetWidth()),
          length_(entry.GetLength()),
          units_(entry.GetUnits()),
          adobeName_(entry.GetAdobeNameString()),
          msFormName_(entry.GetMsFormName()),
          msPageMediaSizeName_(entry.GetMsPageMediaSizeName()),
          displayString_(entry.GetDisplayString())
    {
    }
    // A copy of what entry holds, which writes back to it.
    explicit PageSize(PageSizeDictionaryEntry& entry) : PageSize(static_cast<const PageSizeDictionaryEntry&>(entry))
    {
        entry_ = &entry;
        lifetime_ = entry.GetLifetime();
    }

    // The data-model value of the size (FEAT_PAGE_SIZE).
    ValueId GetValueId() const { return value_; }
    // The page-size kind, one of the stored PAGE_SIZE_TYPE_ kinds (not a composite).
    int GetPageSizeType() const { return kind_; }
    // The Windows paper number; 0 when the size has none.
    int GetMsId() const { return msId_; }
    // Width and length in the unit the size is defined in.
    const Dimension& GetWidth() const { return width_; }
    const Dimension& GetLength() const { return length_; }
    // The display units of the size.
    ValueId GetUnits() const { return units_; }
    // The PostScript page name; may be empty.
    const CXString& GetAdobeNameString() const { return adobeName_; }
    // The spooler's form name; may be empty.
    const CXString& GetMsFormName() const { return msFormName_; }
    // The Windows page-media-size option name; may be empty.
    const CXString& GetMsPageMediaSizeName() const { return msPageMediaSizeName_; }
    // The name to show.
    const CXString& GetDisplayString() const { return displayString_; }

    // The Windows paper number and the spooler's form name, here and in the entry the size was
    // copied from while that lives (a size copied from a const entry changes only itself).
    void SetMsId(int msId)
    {
        msId_ = msId;
        if (PageSizeDictionaryEntry* entry = LiveEntry()) {
            entry->SetMsId(msId);
        }
    }
    void SetMsFormName(const CXString& name)
    {
        msFormName_ = name;
        if (PageSizeDictionaryEntry* entry = LiveEntry()) {
            entry->SetMsFormName(name);
            displayString_ = entry->GetDisplayString();
        }
    }
    // True while the entry the size was copied from lives to take changes back.
    bool IsLinkedToEntry() const { return LiveEntry() != nullptr; }

private:
    PageSizeDictionaryEntry* LiveEntry() const { return entry_ && !lifetime_.expired() ? entry_ : nullptr; }

    ValueId value_;
    int kind_ = 0;
    int msId_ = 0;
    Dimension width_{0.0, Dimension::Inch};
    Dimension length_{0.0, Dimension::Inch};
    ValueId units_;
    CXString adobeName_;
    CXString msFormName_;
    CXString msPageMediaSizeName_;
    CXString displayString_;
    PageSizeDictionaryEntry* entry_ = nullptr;  // not owned; used only while lifetime_ lives
    std::weak_ptr<const void> lifetime_;
};
