// PageSize: a page size as a value, copied out of a dictionary entry. It does not refer back to the
// dictionary, so it stays valid after the dictionary is gone.
#pragma once

#include "t2core/PageSizeDictionaryEntry.h"
#include "t2util/CXString.h"
#include "t2util/Dimension.h"
#include "t2util/ValueId.h"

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

private:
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
};
