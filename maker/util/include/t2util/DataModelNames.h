// DataModelNames: the name table of the data model's features and values, made from
// DataModelIdList.h. For each number of DataModelIds it gives the enumerator's name, the keyword that data files and
// product-data commands use (the name without its "FEAT_" or "VAL_" prefix) and a readable English text; for a value
// also the feature it belongs to. FeatureId and ValueId answer their texts from here.
#pragma once

#include "t2util/CXString.h"
#include "t2util/Export.h"

#include <span>

class T2UTIL_API DataModelNames {
public:
    struct FeatureName {
        int number;
        const char16_t* enumName;       // "FEAT_MEDIA_TYPE"
        const char16_t* keyword;        // "MEDIA_TYPE"
        const char16_t* displayString;  // "Media type"
    };
    struct ValueName {
        int number;
        const char16_t* enumName;       // "VAL_MEDIA_TYPE_PLAIN"
        const char16_t* keyword;        // "MEDIA_TYPE_PLAIN"
        const char16_t* displayString;  // "Media type plain"
        int feature;                    // the feature the value belongs to, 0 when none is known
    };

    // Every feature, in rising order of number, each number once.
    static std::span<const FeatureName> GetFeatureNames();
    // Every value, in rising order of number, each number once.
    static std::span<const ValueName> GetValueNames();

    // The entry of that number; null when the table has none.
    static const FeatureName* FindFeature(int number);
    static const ValueName* FindValue(int number);
    // The entry with exactly that keyword, or that enumerator name; null when none has it.
    static const FeatureName* FindFeatureByKeyword(const CXString& keyword);
    static const FeatureName* FindFeatureByEnumName(const CXString& name);
    static const ValueName* FindValueByKeyword(const CXString& keyword);
    static const ValueName* FindValueByEnumName(const CXString& name);
};
