// PageSizeDictionaryEntry: one page size of a PageSizeDictionary. Entries belong to their
// dictionary; a pointer to one (from GetPageSizeEntryRef(s) or AddNewEntry) stays valid until the
// dictionary is destroyed or the entry is replaced with ReplaceEntry. Clone gives an owned copy.
#pragma once

#include "t2util/CXString.h"
#include "t2util/Dimension.h"
#include "t2util/ValueId.h"

#include <memory>

class PageSizeDictionaryEntry {
public:
    virtual ~PageSizeDictionaryEntry() = default;

    // A copy owned by the caller, as ReplaceEntry takes it back.
    virtual std::unique_ptr<PageSizeDictionaryEntry> Clone() const = 0;

    // The data-model value of the size (FEAT_PAGE_SIZE); the key of the entry in its dictionary.
    virtual ValueId GetValueId() const = 0;
    // The page-size kind, one of the stored PAGE_SIZE_TYPE_ kinds (see PageSizeDictionary.h).
    virtual int GetPageSizeType() const = 0;
    virtual void SetPageSizeType(int kind) = 0;

    // The Windows paper number (DMPAPER_ id, a spooler form number, or a custom id above 9999);
    // 0 when the size has none.
    virtual int GetMsId() const = 0;
    virtual void SetMsId(int msId) = 0;

    // Width and length in the unit the size is defined in (inches, millimetres, ...).
    virtual Dimension GetWidth() const = 0;
    virtual Dimension GetLength() const = 0;
    // The units the size is shown in: VAL_DISPLAY_UNITS_INCHES, VAL_DISPLAY_UNITS_METRIC, or
    // VAL_DISPLAY_UNITS_FORM (the units of the form it came from).
    virtual ValueId GetUnits() const = 0;

    // The PostScript (PPD) page name ("Letter", "A4", "Env10"); empty when the size has none.
    virtual CXString GetAdobeNameString() const = 0;
    // The spooler's form name ("Letter", "A4", "Envelope #10"); may be empty.
    virtual CXString GetMsFormName() const = 0;
    virtual void SetMsFormName(const CXString& name) = 0;
    // The name of the size's Windows page-media-size option ("NorthAmericaLetter"); may be empty.
    virtual CXString GetMsPageMediaSizeName() const = 0;
    // The display name given when the entry was added; empty when none was.
    virtual CXString GetOverrideDisplayString() const = 0;
    // The library's own display name of the size.
    virtual CXString GetDefaultDisplayString() const = 0;
    // The name to show: the override display string, else the MS form name, else the default one.
    virtual CXString GetDisplayString() const = 0;

    // True while the size is marked as deleted; collecting operations skip such entries.
    virtual bool IsFlaggedForDeletion() const = 0;
    virtual void SetFlaggedForDeletion(bool flagged) = 0;

    // The text of this entry's size for display, as MediaServices::GetPageSizeStringFromDimensions
    // gives it for the entry's width, length and units.
    virtual CXString GetPageSizeStringFromDimensions(bool withUnits) const = 0;

    // A token that lives exactly as long as this entry; a PageSize copied from the entry writes
    // back to it only while the token lives. An entry without one (the default) takes nothing back.
    virtual std::weak_ptr<const void> GetLifetime() const { return {}; }
};
