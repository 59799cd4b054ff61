#include "t2util/JsonNode.h"

#include "t2util/JsonFault.h"
#include "t2util/TalvoException.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>
#include <sstream>

using Json = nlohmann::json;

struct JsonNode::Place {
    std::shared_ptr<const Json> document;  // keeps value alive
    const Json* value;
    std::shared_ptr<const std::string> source;
    std::string pointer;
    std::size_t depth;

    JsonNode Child(const Json& child, std::string childPointer) const
    {
        return JsonNode(
            std::make_shared<const Place>(Place{document, &child, source, std::move(childPointer), depth + 1}));
    }

    std::string TypeName() const { return value->type_name(); }
};

JsonNode::JsonNode(std::shared_ptr<const Place> place) : place_(std::move(place)) {}

JsonNode JsonNode::Parse(std::string_view text, const std::string& source)
{
    std::shared_ptr<const Json> document;
    try {
        document = std::make_shared<const Json>(Json::parse(text.begin(), text.end()));
    } catch (const Json::exception&) {
        // Number overflow comes as out_of_range, not parse_error; both are a text that is not JSON.
        JsonFault::ThrowNotJson(u"JsonNode::Parse", source, text);
    }
    const Json* root = document.get();
    return JsonNode(std::make_shared<const Place>(
        Place{std::move(document), root, std::make_shared<const std::string>(source), std::string(), 0}));
}

JsonNode JsonNode::ParseFile(const std::string& posixPath)
{
    std::ifstream file(posixPath, std::ios::binary);
    if (!file)
        T2_THROW(InvalidData, u"JsonNode::ParseFile", u"%s: the file cannot be opened",
                 CXString::FromMultiByte(posixPath, 65001));
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad())
        T2_THROW(InvalidData, u"JsonNode::ParseFile", u"%s: the file cannot be read",
                 CXString::FromMultiByte(posixPath, 65001));
    return Parse(text.str(), posixPath);
}

const std::string& JsonNode::Source() const
{
    return *place_->source;
}

const std::string& JsonNode::Pointer() const
{
    return place_->pointer;
}

std::size_t JsonNode::Depth() const
{
    return place_->depth;
}

void JsonNode::Fail(const std::string& fault) const
{
    JsonFault::Throw(u"JsonNode", *place_->source, place_->pointer, CXString::FromMultiByte(fault, 65001));
}

bool JsonNode::IsObject() const
{
    return place_->value->is_object();
}

bool JsonNode::IsArray() const
{
    return place_->value->is_array();
}

bool JsonNode::IsString() const
{
    return place_->value->is_string();
}

JsonNode JsonNode::Member(const std::string& name) const
{
    std::optional<JsonNode> member = OptionalMember(name);
    if (!member)
        Fail("the member \"" + name + "\" is missing");
    return *member;
}

std::optional<JsonNode> JsonNode::OptionalMember(const std::string& name) const
{
    const Json& value = *place_->value;
    if (!value.is_object())
        Fail("expected an object, found " + place_->TypeName());
    const auto found = value.find(name);
    if (found == value.end())
        return std::nullopt;
    return place_->Child(*found, JsonFault::Member(place_->pointer, name));
}

void JsonNode::AllowOnly(std::initializer_list<std::string_view> allowed) const
{
    const Json& value = *place_->value;
    if (!value.is_object())
        Fail("expected an object, found " + place_->TypeName());
    for (const auto& [name, member] : value.items()) {
        bool known = false;
        for (std::string_view candidate : allowed)
            known = known || candidate == name;
        if (!known)
            place_->Child(member, JsonFault::Member(place_->pointer, name)).Fail("unknown member \"" + name + "\"");
    }
}

std::vector<std::pair<std::string, JsonNode>> JsonNode::Members() const
{
    const Json& value = *place_->value;
    if (!value.is_object())
        Fail("expected an object, found " + place_->TypeName());
    std::vector<std::pair<std::string, JsonNode>> members;
    for (auto it = value.begin(); it != value.end(); ++it)
        members.emplace_back(it.key(), place_->Child(*it, JsonFault::Member(place_->pointer, it.key())));
    return members;
}

std::vector<JsonNode> JsonNode::Elements() const
{
    const Json& value = *place_->value;
    if (!value.is_array())
        Fail("expected an array, found " + place_->TypeName());
    std::vector<JsonNode> elements;
    elements.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        elements.push_back(place_->Child(value[i], JsonFault::Element(place_->pointer, i)));
    return elements;
}

std::string JsonNode::AsString() const
{
    if (!place_->value->is_string())
        Fail("expected a string, found " + place_->TypeName());
    return place_->value->get<std::string>();
}

CXString JsonNode::AsText() const
{
    return CXString::FromMultiByte(AsString(), 65001);
}

bool JsonNode::AsBool() const
{
    if (!place_->value->is_boolean())
        Fail("expected true or false, found " + place_->TypeName());
    return place_->value->get<bool>();
}

std::int64_t JsonNode::AsInteger() const
{
    return AsInteger(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

std::int64_t JsonNode::AsInteger(std::int64_t minimum, std::int64_t maximum) const
{
    const Json& json = *place_->value;
    std::int64_t value = 0;
    if (json.is_number_unsigned()) {
        const auto unsignedValue = json.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            Fail("the number " + std::to_string(unsignedValue) + " is out of range");
        value = static_cast<std::int64_t>(unsignedValue);
    } else if (json.is_number_integer()) {
        value = json.get<std::int64_t>();
    } else {
        Fail("expected a whole number, found " + place_->TypeName());
    }
    if (value < minimum || value > maximum)
        Fail("the number " + std::to_string(value) + " is outside " + std::to_string(minimum) + " to " +
             std::to_string(maximum));
    return value;
}

double JsonNode::AsNumber() const
{
    if (!place_->value->is_number())
        Fail("expected a number, found " + place_->TypeName());
    return place_->value->get<double>();
}
