#include "t2util/JsonAttributeBytes.h"

#include "t2util/Dimension.h"
#include "t2util/FeatureId.h"
#include "t2util/ValueId.h"

#include <limits>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

DataModelIds::tagValueEnum ValueNumber(const JsonNode& node)
{
    if (node.IsString()) {
        const std::string name = node.AsString();
        const std::optional<ValueId> value = ValueId::FromEnumName(CXString::FromMultiByte(name, 65001));
        if (!value)
            node.Fail("unknown value \"" + name + "\"");
        return value->GetValueEnum();
    }
    return static_cast<DataModelIds::tagValueEnum>(
        node.AsInteger(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

Dimension ReadDimension(const JsonNode& node)
{
    node.AllowOnly({"value", "unit"});
    const JsonNode unit = node.Member("unit");
    const std::int64_t number = unit.AsInteger(0, 255);
    if (!Dimension::IsValidUnit(static_cast<int>(number)))
        unit.Fail("unit " + std::to_string(number) + " is not 0, 5, 6, 8 or 9");
    return Dimension(node.Member("value").AsNumber(), static_cast<int>(number));
}

}  // namespace

AttributeBytesIndexedList JsonAttributeBytes::ReadList(const JsonNode& list)
{
    AttributeBytesIndexedList items;
    for (const auto& [name, node] : list.Members()) {
        std::uint32_t feature = 0;
        if (name.rfind("FEAT_", 0) == 0) {
            const std::optional<FeatureId> known = FeatureId::FromEnumName(CXString::FromMultiByte(name, 65001));
            if (!known)
                node.Fail("unknown feature \"" + name + "\"");
            feature = static_cast<std::uint32_t>(known->GetNumber());
        } else {
            if (name.empty() || name.size() > 10 || name.find_first_not_of("0123456789") != std::string::npos)
                node.Fail("\"" + name + "\" is neither a FEAT_ name nor a feature number");
            const unsigned long long number = std::stoull(name);
            if (number > std::numeric_limits<std::uint32_t>::max())
                node.Fail("feature number " + name + " is beyond 32 bits");
            feature = static_cast<std::uint32_t>(number);
        }
        if (items.Contains(AttributeBytesFeatureId(feature)))
            node.Fail("feature " + std::to_string(feature) + " is given twice");
        items.SetValue(AttributeBytesFeatureId(feature), ReadValue(node));
    }
    return items;
}

AttributeBytesValue JsonAttributeBytes::ReadValue(const JsonNode& value)
{
    // The format nests collections 16 levels deep at most; deeper JSON is refused before it is read
    // (a level is two steps: the feature, then its "list"; the first step leads into the document).
    if (value.Depth() > 2 * 17 + 1)
        value.Fail("collections nest too deep");
    const auto members = value.Members();
    if (members.size() != 1)
        value.Fail("a value is an object of exactly one typed member");
    const auto& [type, node] = members.front();
    if (type == "option")
        return AttributeBytesValue::FromOption(ValueNumber(node));
    if (type == "boolean")
        return AttributeBytesValue::FromBoolean(node.AsBool());
    if (type == "integer")
        return AttributeBytesValue::FromInteger(static_cast<std::int32_t>(
            node.AsInteger(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
    if (type == "string")
        return AttributeBytesValue::FromString(node.AsText());
    if (type == "dimension")
        return AttributeBytesValue::FromDimension(ReadDimension(node));
    if (type == "paperSize") {
        node.AllowOnly({"width", "length"});
        return AttributeBytesValue::FromPaperSize(ReadDimension(node.Member("width")),
                                                  ReadDimension(node.Member("length")));
    }
    if (type == "dataBlob") {
        const std::string hex = node.AsString();
        if (hex.size() % 2 != 0)
            node.Fail("a data blob needs two hexadecimal digits per byte");
        ByteBuffer bytes;
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            const int high = HexDigit(hex[i]);
            const int low = HexDigit(hex[i + 1]);
            if (high < 0 || low < 0)
                node.Fail("\"" + hex.substr(i, 2) + "\" at character " + std::to_string(i) +
                          " is not a hexadecimal byte");
            bytes.appendByte(static_cast<std::uint8_t>(high * 16 + low));
        }
        return AttributeBytesValue::FromDataBlob(bytes);
    }
    if (type == "newValue") {
        node.AllowOnly({"value", "name"});
        return AttributeBytesValue::FromNewValueId(ValueNumber(node.Member("value")), node.Member("name").AsText());
    }
    if (type == "list")
        return AttributeBytesValue::FromList(ReadList(node));
    if (type == "indexedList") {
        std::vector<AttributeBytesValue> values;
        for (const JsonNode& element : node.Elements())
            values.push_back(ReadValue(element));
        return AttributeBytesValue::FromIndexedList(std::move(values));
    }
    node.Fail("unknown value type \"" + type + "\"");
}
