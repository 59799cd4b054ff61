// ValueId: a data-model value by its number, with the texts of the name table. VAL_UNSPECIFIED
// means "not set".
#pragma once

#include "t2util/CXString.h"
#include "t2util/DataModelIds.h"
#include "t2util/Export.h"
#include "t2util/FeatureId.h"

#include <compare>
#include <optional>

class T2UTIL_API ValueId {
public:
    // VAL_UNSPECIFIED.
    ValueId() = default;
    // Any number is accepted; one without a table entry simply has empty texts.
    ValueId(DataModelIds::tagValueEnum value) : number_(value) {}
    explicit ValueId(int number) : number_(static_cast<DataModelIds::tagValueEnum>(number)) {}

    // The value's number.
    DataModelIds::tagValueEnum GetValueEnum() const { return number_; }
    int GetNumber() const { return static_cast<int>(number_); }
    // True for VAL_UNSPECIFIED.
    bool IsUnspecified() const { return number_ == DataModelIds::VAL_UNSPECIFIED; }

    // The value's keyword, the text data files and product-data commands use for it
    // ("DRAFT_MODE_ON" for VAL_DRAFT_MODE_ON); empty for a number without a table entry.
    CXString GetValueName() const;
    // The enumerator's name ("VAL_DRAFT_MODE_ON"); empty for a number without a table entry.
    CXString GetEnumName() const;
    // A readable English text ("Draft mode on"); empty for a number without a table entry.
    CXString GetDisplayString() const;
    // The value's text within its feature, as the printer-facing code and the tray mapping records
    // carry it: the keyword less its feature's keyword and "_" when it starts with them
    // (VAL_MEDIA_TYPE_PLAIN of FEAT_MEDIA_TYPE gives "PLAIN"), else the whole keyword
    // (VAL_TRAY_1 of FEAT_INPUT_TRAY gives "TRAY_1"). Unique within one feature, so that
    // FromCpssString(feature, text) gives the value back. Empty without a table entry.
    CXString GetAsCpssString() const;
    // The feature the value belongs to, FeatureId() when the table ties it to none.
    FeatureId GetFeature() const;
    // True when the name table has the number.
    bool DoesValueIdExist() const;

    // True when feature has a value whose CPSS text is exactly text.
    static bool DoesValueIdExist(const FeatureId& feature, const CXString& text);
    // The value of feature whose CPSS text is exactly text; nullopt when there is none.
    static std::optional<ValueId> FromCpssString(const FeatureId& feature, const CXString& text);
    // The value whose keyword is exactly keyword (case matters); nullopt when none has it.
    static std::optional<ValueId> FromValueName(const CXString& keyword);
    // The value whose enumerator name is exactly name ("VAL_DRAFT_MODE_ON"); nullopt when none.
    static std::optional<ValueId> FromEnumName(const CXString& name);

    friend bool operator==(const ValueId& a, const ValueId& b) { return a.number_ == b.number_; }
    friend auto operator<=>(const ValueId& a, const ValueId& b) { return a.GetNumber() <=> b.GetNumber(); }

private:
    DataModelIds::tagValueEnum number_ = DataModelIds::VAL_UNSPECIFIED;
};
