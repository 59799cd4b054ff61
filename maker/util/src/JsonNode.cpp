#include "t2util/JsonNode.h"

#include "t2util/TalvoException.h"

#include <fstream>
#include <limits>
#include <sstream>

JsonNode::JsonNode(std::shared_ptr<const nlohmann::json> document, const nlohmann::json* value,
                   std::shared_ptr<const std::string> source, std::string path)
    : document_(std::move(document)), value_(value), source_(std::move(source)), path_(std::move(path))
{
}

JsonNode JsonNode::Parse(std::string_view text, const std::string& source)
{
    try {
        auto document = std::make_shared<const nlohmann::json>(nlohmann::json::parse(text.begin(), text.end()));
        const nlohmann::json* root = document.get();
        return JsonNode(std::move(document), root, std::make_shared<const std::string>(source), std::string());
    } catch (const nlohmann::json::parse_error& error) {
        // Line and column of the byte the parser stopped at.
        std::size_t line = 1;
        std::size_t column = 1;
        const std::size_t stop = std::min<std::size_t>(error.byte > 0 ? error.byte - 1 : 0, text.size());
        for (std::size_t i = 0; i < stop; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::ostringstream where;
        where.imbue(std::locale::classic());
        where << source << " (line " << line << ", column " << column << "): not valid JSON";
        T2_THROW(InvalidData, u"JsonNode::Parse", u"%s", CXString::FromMultiByte(where.str(), 65001));
    } catch (const nlohmann::json::exception& error) {
        // A number beyond a double ("1e999") is refused once read, with no position; the message
        // names it ("number overflow parsing '1e999'") after the library's tag.
        std::string what = error.what();
        if (const std::size_t tagEnd = what.find("] "); what.rfind("[json.exception", 0) == 0 && tagEnd != what.npos)
            what.erase(0, tagEnd + 2);
        T2_THROW(InvalidData, u"JsonNode::Parse", u"%S: not valid JSON: %S", source, what);
    }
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

void JsonNode::Fail(const std::string& fault) const
{
    const std::string message = *source_ + " (" + (path_.empty() ? std::string("top level") : path_) + "): " + fault;
    T2_THROW(InvalidData, u"JsonNode", u"%s", CXString::FromMultiByte(message, 65001));
}

JsonNode JsonNode::Child(const nlohmann::json* value, std::string path) const
{
    return JsonNode(document_, value, source_, std::move(path));
}

std::string JsonNode::TypeName() const
{
    return value_->type_name();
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
    if (!value_->is_object())
        Fail("expected an object, found " + TypeName());
    const auto found = value_->find(name);
    if (found == value_->end())
        return std::nullopt;
    return Child(&*found, path_.empty() ? name : path_ + "." + name);
}

void JsonNode::AllowOnly(std::initializer_list<std::string_view> allowed) const
{
    if (!value_->is_object())
        Fail("expected an object, found " + TypeName());
    for (const auto& [name, value] : value_->items()) {
        bool known = false;
        for (std::string_view candidate : allowed)
            known = known || candidate == name;
        if (!known)
            Fail("unknown member \"" + name + "\"");
    }
}

std::vector<std::pair<std::string, JsonNode>> JsonNode::Members() const
{
    if (!value_->is_object())
        Fail("expected an object, found " + TypeName());
    std::vector<std::pair<std::string, JsonNode>> members;
    for (auto it = value_->begin(); it != value_->end(); ++it)
        members.emplace_back(it.key(), Child(&*it, path_.empty() ? it.key() : path_ + "." + it.key()));
    return members;
}

std::vector<JsonNode> JsonNode::Elements() const
{
    if (!value_->is_array())
        Fail("expected an array, found " + TypeName());
    std::vector<JsonNode> elements;
    for (std::size_t i = 0; i < value_->size(); ++i)
        elements.push_back(Child(&(*value_)[i], path_ + "[" + std::to_string(i) + "]"));
    return elements;
}

std::string JsonNode::AsString() const
{
    if (!value_->is_string())
        Fail("expected a string, found " + TypeName());
    return value_->get<std::string>();
}

CXString JsonNode::AsText() const
{
    return CXString::FromMultiByte(AsString(), 65001);
}

bool JsonNode::AsBool() const
{
    if (!value_->is_boolean())
        Fail("expected true or false, found " + TypeName());
    return value_->get<bool>();
}

std::int64_t JsonNode::AsInteger() const
{
    return AsInteger(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

std::int64_t JsonNode::AsInteger(std::int64_t minimum, std::int64_t maximum) const
{
    std::int64_t value = 0;
    if (value_->is_number_unsigned()) {
        const auto unsignedValue = value_->get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            Fail("the number " + std::to_string(unsignedValue) + " is out of range");
        value = static_cast<std::int64_t>(unsignedValue);
    } else if (value_->is_number_integer()) {
        value = value_->get<std::int64_t>();
    } else {
        Fail("expected a whole number, found " + TypeName());
    }
    if (value < minimum || value > maximum)
        Fail("the number " + std::to_string(value) + " is outside " + std::to_string(minimum) + " to " +
             std::to_string(maximum));
    return value;
}

double JsonNode::AsNumber() const
{
    if (!value_->is_number())
        Fail("expected a number, found " + TypeName());
    return value_->get<double>();
}
