// AttributeBytesIndexedList: a decoded list of attribute bytes, one item per feature number, kept
// in ascending feature order, read by feature number. Collections inside it are values of type
// List (a nested list) or IndexedList (an ordered sequence of values, each of any type, such as
// the options of a multi-valued feature or the lists of a repeated collection).
//
// The getters that take a found flag set it (when not null) to whether an item of the feature with
// the asked type exists; without one they answer the documented default.
#pragma once

#include "t2util/AttributeBytesDateTime.h"
#include "t2util/AttributeBytesFeatureId.h"
#include "t2util/AttributeBytesValue.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"
#include "t2util/Export.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class AttributeBytesList;

class T2UTIL_API AttributeBytesIndexedList {
public:
    struct Item {
        AttributeBytesFeatureId id;
        AttributeBytesValue value;
        friend bool operator==(const Item& a, const Item& b) = default;
    };
    using const_iterator = std::vector<Item>::const_iterator;

    // The empty list.
    AttributeBytesIndexedList() = default;
    // The list from its state bytes (GetAttributeBytesIndexedListState); malformed bytes throw
    // ExceptionInvalidData naming the offset and the fault.
    explicit AttributeBytesIndexedList(const ByteBuffer& state);
    AttributeBytesIndexedList(const std::uint8_t* data, std::size_t length);

    // Replaces the contents by the decoded items of a raw list.
    void ImportFromRawList(const AttributeBytesList& raw);
    // The raw list of these items.
    AttributeBytesList ExportToRawList() const;
    // The encoded bytes of the list; equal lists give equal bytes. A list nested deeper than the
    // format allows throws ExceptionInvalidArgument.
    ByteBuffer GetAttributeBytesIndexedListState() const;

    // Items in ascending feature order.
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::size_t GetItemCount() const { return items_.size(); }
    bool IsEmpty() const { return items_.empty(); }
    // The item at index in feature order; an index past the end throws ExceptionInvalidArgument.
    const Item& GetItemAt(std::size_t index) const;

    // The value filed under id, null when absent.
    const AttributeBytesValue* FindValue(const AttributeBytesFeatureId& id) const;
    // True when an item of any type is filed under id.
    bool Contains(const AttributeBytesFeatureId& id) const { return FindValue(id) != nullptr; }

    // An option; absent (or not an option): VAL_UNSPECIFIED.
    DataModelIds::tagValueEnum GetOptionValue(const AttributeBytesFeatureId& id, bool* found = nullptr) const;
    // An option, or a value created at run time: its number, and into name (when not null) the
    // run-time value's name (empty for an option). Absent: VAL_UNSPECIFIED and an empty name.
    DataModelIds::tagValueEnum GetOptionValueOrNewId(const AttributeBytesFeatureId& id, CXString* name = nullptr,
                                                     bool* found = nullptr) const;
    // As GetOptionValueOrNewId, but the name is given for either kind of value: a run-time value's
    // own name, or for an option the keyword of the value's table entry (ValueId::GetValueName).
    DataModelIds::tagValueEnum GetOptionValueOrNewIdByAnyId(const AttributeBytesFeatureId& id, CXString* name,
                                                            bool* found = nullptr) const;
    // The name of a value created at run time; absent (or an option): empty.
    CXString GetNewValueId(const AttributeBytesFeatureId& id, bool* found = nullptr) const;
    // Absent: false.
    bool GetBooleanValue(const AttributeBytesFeatureId& id, bool* found = nullptr) const;
    // Absent: 0.
    std::int32_t GetIntegerValue(const AttributeBytesFeatureId& id, bool* found = nullptr) const;
    // Absent: empty.
    CXString GetStringValue(const AttributeBytesFeatureId& id, bool* found = nullptr) const;
    // Absent: 0 inches.
    Dimension GetDimensionValue(const AttributeBytesFeatureId& id, bool* found = nullptr) const;
    // Absent: the default AttributeBytesDateTime.
    AttributeBytesDateTime GetDateTimeValue(const AttributeBytesFeatureId& id, bool* found = nullptr) const;
    // Absent: empty.
    ByteBuffer GetDataBlobValue(const AttributeBytesFeatureId& id, bool* found = nullptr) const;
    // Width and length of a paper size: either a paper-size item, or a collection holding the
    // dimensions FEAT_MEDIA_WIDTH and FEAT_MEDIA_LENGTH. True when found; width and length are
    // left as they were otherwise.
    bool GetPaperSizeValues(const AttributeBytesFeatureId& id, Dimension& width, Dimension& length) const;

    // The collection (type List) filed under id into collection; false and an empty collection
    // when absent.
    bool GetCollection(const AttributeBytesFeatureId& id, AttributeBytesIndexedList& collection) const;
    // The number of values of the indexed collection under id; 0 when absent.
    std::size_t GetIndexedCollectionCount(const AttributeBytesFeatureId& id) const;
    // The value at index of the indexed collection under id; null when absent or past the end.
    const AttributeBytesValue* FindValueByIndex(const AttributeBytesFeatureId& id, std::size_t index) const;
    // The list at index of the indexed collection under id into collection; false and an empty
    // collection when absent, past the end or not a list.
    bool GetCollectionByIndex(const AttributeBytesFeatureId& id, std::size_t index,
                              AttributeBytesIndexedList& collection) const;
    // The option at index of the indexed collection under id; VAL_UNSPECIFIED when absent.
    DataModelIds::tagValueEnum GetOptionValueByIndex(const AttributeBytesFeatureId& id, std::size_t index,
                                                     bool* found = nullptr) const;

    // Setters insert the item, or replace the item filed under id whatever its type.
    void SetValue(const AttributeBytesFeatureId& id, const AttributeBytesValue& value);
    void SetOptionValue(const AttributeBytesFeatureId& id, DataModelIds::tagValueEnum value);
    void SetNewValueId(const AttributeBytesFeatureId& id, DataModelIds::tagValueEnum value, const CXString& name);
    void SetBooleanValue(const AttributeBytesFeatureId& id, bool value);
    void SetIntegerValue(const AttributeBytesFeatureId& id, std::int32_t value);
    void SetStringValue(const AttributeBytesFeatureId& id, const CXString& value);
    void SetDimensionValue(const AttributeBytesFeatureId& id, const Dimension& value);
    void SetDateTimeValue(const AttributeBytesFeatureId& id, const AttributeBytesDateTime& value);
    void SetDataBlobValue(const AttributeBytesFeatureId& id, const ByteBuffer& value);
    void SetPaperSizeValues(const AttributeBytesFeatureId& id, const Dimension& width, const Dimension& length);
    // Stores a copy of collection as the collection under id.
    void SetCollection(const AttributeBytesFeatureId& id, const AttributeBytesIndexedList& collection);
    // Stores values as the indexed collection under id.
    void SetIndexedCollection(const AttributeBytesFeatureId& id, std::vector<AttributeBytesValue> values);
    // Removes the item under id; false when there was none.
    bool RemoveItem(const AttributeBytesFeatureId& id);
    void Clear() { items_.clear(); }

    friend bool operator==(const AttributeBytesIndexedList& a, const AttributeBytesIndexedList& b) = default;

private:
    friend class AttributeBytesParser;

    std::vector<Item> items_;
};
