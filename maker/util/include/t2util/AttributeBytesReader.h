// AttributeBytesReader: settings read by feature number from the list a derived class supplies.
// Every getter with a found flag sets it (when not null) to whether the item was there.
#pragma once

#include "t2util/AttributeBytesDateTime.h"
#include "t2util/AttributeBytesFeatureId.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/CXString.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"
#include "t2util/Export.h"

#include <cstdint>

class T2UTIL_API AttributeBytesReader {
public:
    virtual ~AttributeBytesReader();

    // The list the getters read.
    virtual AttributeBytesIndexedList& GetAttributeBytesIndexedList() = 0;

    // An option value; absent: VAL_UNSPECIFIED, or defaultValue in the second form.
    DataModelIds::tagValueEnum GetOptionValueFromAttributeBytes(const AttributeBytesFeatureId& id,
                                                                bool* found = nullptr);
    DataModelIds::tagValueEnum GetOptionValueFromAttributeBytes(const AttributeBytesFeatureId& id,
                                                                DataModelIds::tagValueEnum defaultValue,
                                                                bool* found = nullptr);
    // Absent: 0.
    std::int32_t GetIntegerValueFromAttributeBytes(const AttributeBytesFeatureId& id, bool* found = nullptr);
    // Absent: false.
    bool GetBooleanValueFromAttributeBytes(const AttributeBytesFeatureId& id, bool* found = nullptr);
    // Absent: empty.
    CXString GetStringValueFromAttributeBytes(const AttributeBytesFeatureId& id, bool* found = nullptr);
    // The name of a value created at run time; absent: empty.
    CXString GetNewValueIdFromAttributeBytes(const AttributeBytesFeatureId& id, bool* found = nullptr);
    // Absent: 0 inches.
    Dimension GetDimensionValueFromAttributeBytes(const AttributeBytesFeatureId& id, bool* found = nullptr);
    // Absent: the default AttributeBytesDateTime (1970-01-01 00:00).
    AttributeBytesDateTime GetDateTimeValueFromAttributeBytes(const AttributeBytesFeatureId& id, bool* found = nullptr);
    // The collection under id into collection; false and an empty collection when absent.
    bool GetCollectionFromAttributeBytes(const AttributeBytesFeatureId& id, AttributeBytesIndexedList& collection);
    // True when an item of any type is filed under id.
    bool IsSpecifiedInAttributeBytes(const AttributeBytesFeatureId& id);
    // True when the list holds no item.
    bool IsAttributeBytesListEmpty();
};
