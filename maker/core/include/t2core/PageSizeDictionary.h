// PageSizeDictionary: the page sizes a product and the spooler know, each an entry keyed by its
// data-model value. Made by MediaServices::CreatePageSizeDictionary and owned by the caller; the
// entries belong to the dictionary (see PageSizeDictionaryEntry.h).
//
// Page-size kinds are the PAGE_SIZE_TYPE_ ids of DataModelIds: PAGE_SIZE_TYPE_STANDARD to
// PAGE_SIZE_TYPE_CUSTOM_PLACEHOLDER are stored with the entries ("Rotated" and "Transverse" sizes
// are PAGE_SIZE_TYPE_UNLISTED); PAGE_SIZE_TYPE_ANY_CUSTOM to PAGE_SIZE_TYPE_STANDARD_OR_NAMED_FORM
// are composites that only appear in queries of the callers (PageSizeKindParts). A dictionary
// query by kind takes a stored kind.
#pragma once

#include "t2core/PageSizeDictionaryEntry.h"
#include "t2util/CXString.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"
#include "t2util/ValueId.h"

#include <memory>
#include <vector>

// The stored kinds a query kind stands for, in the order their answers are joined: the parts of a
// composite kind, else the kind itself.
inline std::vector<int> PageSizeKindParts(int kind)
{
    using namespace DataModelIds;
    switch (kind) {
        case PAGE_SIZE_TYPE_ANY_CUSTOM:
            return {PAGE_SIZE_TYPE_USER_CUSTOM, PAGE_SIZE_TYPE_CUSTOM, PAGE_SIZE_TYPE_WINDOWS_FORM,
                    PAGE_SIZE_TYPE_CUSTOM_PLACEHOLDER};
        case PAGE_SIZE_TYPE_STANDARD_OR_ENVELOPE:
            return {PAGE_SIZE_TYPE_STANDARD, PAGE_SIZE_TYPE_ENVELOPE};
        case PAGE_SIZE_TYPE_ANY_NAMED:
            return {PAGE_SIZE_TYPE_STANDARD, PAGE_SIZE_TYPE_ENVELOPE, PAGE_SIZE_TYPE_NAMED_FORM};
        case PAGE_SIZE_TYPE_STANDARD_OR_NAMED_FORM:
            return {PAGE_SIZE_TYPE_STANDARD, PAGE_SIZE_TYPE_NAMED_FORM};
        default:
            return {kind};
    }
}

// Whether the kind is one of the composite query kinds.
inline bool IsCompositePageSizeKind(int kind)
{
    return kind >= DataModelIds::PAGE_SIZE_TYPE_ANY_CUSTOM &&
           kind <= DataModelIds::PAGE_SIZE_TYPE_STANDARD_OR_NAMED_FORM;
}

class PageSizeDictionary {
public:
    virtual ~PageSizeDictionary() = default;

    // True when an entry not flagged for deletion has these dimensions (each within half a
    // millimetre; a turned size is another size: 11 x 8.5 in is "Letter Rotated", not "Letter").
    virtual bool AnyExist(const Dimension& width, const Dimension& length) const = 0;
    // True when the dictionary has an entry of value (flagged or not).
    virtual bool Exists(const ValueId& value) const = 0;

    // The entry of value; null when there is none.
    virtual PageSizeDictionaryEntry* GetPageSizeEntryRef(const ValueId& value) = 0;
    // Every entry of these dimensions (as AnyExist compares them), in dictionary order; flagged
    // entries included (callers skip them).
    virtual std::vector<PageSizeDictionaryEntry*> GetPageSizeEntryRefs(const Dimension& width,
                                                                       const Dimension& length) = 0;
    // Every entry of kind (a stored kind), in dictionary order.
    virtual std::vector<PageSizeDictionaryEntry*> GetPageSizeEntryRefs(int kind) = 0;
    // Every entry whose display string, MS form name or PostScript name is name (case ignored).
    virtual std::vector<PageSizeDictionaryEntry*> GetPageSizeEntryRefs(const CXString& name) = 0;
    // Every entry of Windows paper number msId; none for 0.
    virtual std::vector<PageSizeDictionaryEntry*> GetPageSizeEntryRefsByMsId(int msId) = 0;
    // Every entry, in dictionary order.
    virtual std::vector<PageSizeDictionaryEntry*> GetAllPageSizeEntryRefs() = 0;

    // Adds a size and answers its entry, which gets a new value of its own. units is
    // VAL_DISPLAY_UNITS_INCHES, VAL_DISPLAY_UNITS_METRIC or VAL_DISPLAY_UNITS_FORM; kind a stored
    // kind. Non-positive dimensions or any other kind throw ExceptionInvalidArgument.
    virtual PageSizeDictionaryEntry& AddNewEntry(const Dimension& width, const Dimension& length, const ValueId& units,
                                                 int kind, const CXString& displayName, int msId,
                                                 const CXString& formName) = 0;
    // Adds a user-defined custom size (kind PAGE_SIZE_TYPE_USER_CUSTOM) shown as name; an msId of 0 or less becomes
    // GetCustomSizeMsId(name). Throws as AddNewEntry.
    virtual PageSizeDictionaryEntry& AddCustomSize(const CXString& name, const Dimension& width,
                                                   const Dimension& length, const ValueId& units, int msId) = 0;
    // Puts a copy of entry in place of the entry with the same value; a value the dictionary does
    // not have throws ExceptionInvalidArgument. Pointers to the replaced entry become invalid.
    virtual void ReplaceEntry(const PageSizeDictionaryEntry& entry) = 0;

    // The Windows paper number of a custom size of this name, between 10000 and 32767: the number of
    // the dictionary's custom size (kind PAGE_SIZE_TYPE_USER_CUSTOM) of that name (case ignored)
    // when it has one, else a number made from the name that no entry of the dictionary has.
    virtual int GetCustomSizeMsId(const CXString& name) const = 0;

    // The margins new sizes are printed with: 0.25 inch each until set.
    virtual void GetDefaultMargins(Dimension& left, Dimension& top, Dimension& right, Dimension& bottom) const = 0;
    virtual void SetDefaultMargins(const Dimension& left, const Dimension& top, const Dimension& right,
                                   const Dimension& bottom) = 0;
};
