#include "DataModelFileReader.h"

#include "StandardPageSizes.h"

#include "t2core/DataModelCodes.h"
#include "t2util/JsonFault.h"
#include "t2util/TalvoException.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

namespace {

// File names are UTF-8 on this side; messages are UTF-16 text.
CXString Utf8(const std::string& text)
{
    return CXString::FromMultiByte(text, 65001);
}

using Json = nlohmann::json;

const char16_t* const kMethod = u"DataModelFileReader::ReadFile";

// JSON pointer of a member and of an array element.
std::string Member(const std::string& pointer, const std::string& key)
{
    return JsonFault::Member(pointer, key);
}

std::string Element(const std::string& pointer, std::size_t index)
{
    return JsonFault::Element(pointer, index);
}

// Reads one file, and its bases before it, into a definition.
class Reader {
public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    [[noreturn]] void Fail(const std::string& pointer, const CXString& what) const
    {
        JsonFault::Throw(kMethod, file_, pointer, what);
    }

    std::unique_ptr<DataModelDefinition> Read(int baseDepth, std::set<std::string>& chain)
    {
        const Json document = Load();
        const std::string root;
        if (!document.is_object()) {
            Fail(root, u"a data-model file is a JSON object");
        }
        CheckMembers(document, root, {"dataModel", "base", "features", "constraints", "comment"});
        const auto version = document.find("dataModel");
        if (version == document.end()) {
            Fail(root, u"the member \"dataModel\" (the format version, 1) is missing");
        }
        if (!version->is_number_integer() || version->get<std::int64_t>() != 1) {
            Fail(Member(root, "dataModel"), u"this reader knows format version 1 only");
        }

        std::unique_ptr<DataModelDefinition> definition;
        if (const auto base = document.find("base"); base != document.end()) {
            definition = ReadBase(*base, Member(root, "base"), baseDepth, chain);
        } else {
            definition = std::make_unique<DataModelDefinition>();
        }
        definition->SetSourceName(file_);
        if (const auto features = document.find("features"); features != document.end()) {
            ApplyFeatures(definition->Root(), *features, Member(root, "features"), 1);
        }
        if (const auto constraints = document.find("constraints"); constraints != document.end()) {
            ReadConstraints(*definition, *constraints, Member(root, "constraints"));
        }
        return definition;
    }

private:
    Json Load() const
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(file_, error);
        if (error) {
            T2_THROW(UnsupportedFeatureRequest, kMethod, u"data-model file %s cannot be read: %S", Utf8(file_),
                     error.message());
        }
        if (size > DataModelFileReader::kMaxFileSize) {
            Fail("", CXString::Formatted(u"the file has %llu bytes; a data-model file may have %zu",
                                         static_cast<unsigned long long>(size), DataModelFileReader::kMaxFileSize));
        }
        std::ifstream in(file_, std::ios::binary);
        if (!in) {
            T2_THROW(UnsupportedFeatureRequest, kMethod, u"data-model file %s cannot be opened: %S", Utf8(file_),
                     std::string(std::strerror(errno)));
        }
        std::ostringstream text;
        text << in.rdbuf();
        if (in.bad()) {
            T2_THROW(UnsupportedFeatureRequest, kMethod, u"data-model file %s cannot be read", Utf8(file_));
        }
        const std::string bytes = text.str();
        try {
            return Json::parse(bytes);
        } catch (const Json::exception&) {
            // Number overflow comes as out_of_range, not parse_error; both are a text that is not JSON.
            JsonFault::ThrowNotJson(kMethod, file_, bytes);
        }
    }

    std::unique_ptr<DataModelDefinition> ReadBase(const Json& base, const std::string& pointer, int baseDepth,
                                                  std::set<std::string>& chain) const
    {
        if (!base.is_string() || base.get<std::string>().empty()) {
            Fail(pointer, u"the base is the path of a data-model file, relative to this file's folder");
        }
        if (baseDepth >= DataModelFileReader::kMaxBaseDepth) {
            Fail(pointer,
                 CXString::Formatted(u"bases are nested more than %d deep", DataModelFileReader::kMaxBaseDepth));
        }
        std::filesystem::path path(base.get<std::string>());
        if (path.is_relative()) {
            path = std::filesystem::path(file_).parent_path() / path;
        }
        std::error_code error;
        const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
        const std::string key = error ? path.lexically_normal().string() : canonical.string();
        if (!chain.insert(key).second) {
            Fail(pointer,
                 CXString::Formatted(u"base %s is already a base of this file: the bases form a loop", Utf8(path.string())));
        }
        if (!std::filesystem::is_regular_file(path, error)) {
            Fail(pointer, CXString::Formatted(u"base file %s does not exist", Utf8(path.string())));
        }
        auto definition = Reader(path.string()).Read(baseDepth + 1, chain);
        chain.erase(key);
        return definition;
    }

    void CheckMembers(const Json& object, const std::string& pointer, std::initializer_list<const char*> known) const
    {
        for (const auto& [key, value] : object.items()) {
            bool found = false;
            for (const char* name : known) {
                found = found || key == name;
            }
            if (!found) {
                std::string list;
                for (const char* name : known) {
                    list += list.empty() ? "" : ", ";
                    list += name;
                }
                Fail(Member(pointer, key), CXString::Formatted(u"unknown member \"%S\" (known here: %S)", key, list));
            }
        }
    }

    // ---- names and numbers ---------------------------------------------------------------------

    int ReadInt32(const Json& value, const std::string& pointer, const char16_t* what) const
    {
        if (!value.is_number_integer()) {
            Fail(pointer, CXString::Formatted(u"%s must be a whole number", what));
        }
        if (value.is_number_unsigned()
                ? value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX)
                : (value.get<std::int64_t>() < INT32_MIN || value.get<std::int64_t>() > INT32_MAX)) {
            Fail(pointer, CXString::Formatted(u"%s %S does not fit 32 bits", what, value.dump()));
        }
        return static_cast<int>(value.get<std::int64_t>());
    }

    FeatureId ReadFeatureId(const Json& value, const std::string& pointer) const
    {
        int number = 0;
        if (value.is_string()) {
            const CXString name = CXString::FromMultiByte(value.get<std::string>(), 65001);
            const auto feature = FeatureId::FromEnumName(name);
            if (!feature) {
                Fail(pointer, CXString::Formatted(u"%s is not a feature name (FEAT_...)", name));
            }
            number = feature->GetNumber();
        } else if (value.is_number_integer()) {
            number = ReadInt32(value, pointer, u"a feature number");
            if (number <= 0) {
                Fail(pointer, CXString::Formatted(u"feature number %d is not positive", number));
            }
        } else {
            Fail(pointer, u"a feature is a FEAT_ name or a number");
        }
        if (number == DataModelCodes::ROOT_FEATURE) {
            Fail(pointer, CXString::Formatted(u"feature %d is the root of the settings; it cannot be defined",
                                              DataModelCodes::ROOT_FEATURE));
        }
        return FeatureId(number);
    }

    FeatureIdWithContext ReadFeaturePath(const Json& value, const std::string& pointer) const
    {
        FeatureIdWithContext path;
        if (value.is_array()) {
            if (value.empty()) {
                Fail(pointer, u"a feature path names at least one feature");
            }
            for (std::size_t i = 0; i < value.size(); ++i) {
                path.PushFeature(ReadFeatureId(value[i], Element(pointer, i)));
            }
        } else {
            path.PushFeature(ReadFeatureId(value, pointer));
        }
        return path;
    }

    ValueId ReadValueId(const Json& value, const std::string& pointer) const
    {
        if (value.is_string()) {
            const CXString name = CXString::FromMultiByte(value.get<std::string>(), 65001);
            const auto found = ValueId::FromEnumName(name);
            if (!found) {
                Fail(pointer, CXString::Formatted(u"%s is not a value name (VAL_...)", name));
            }
            return *found;
        }
        if (value.is_number_integer()) {
            const int number = ReadInt32(value, pointer, u"a value number");
            if (number <= 0) {
                Fail(pointer, CXString::Formatted(u"value number %d is not positive", number));
            }
            if (number >= DataModelCodes::FIRST_RUN_TIME_VALUE) {
                Fail(pointer, CXString::Formatted(u"value number %d lies among the run-time values (from %d)", number,
                                                  DataModelCodes::FIRST_RUN_TIME_VALUE));
            }
            return ValueId(number);
        }
        Fail(pointer, u"a value is a VAL_ name or a number");
    }

    // A page size a file offers must be one of the page-size database (or the custom size, whose
    // dimensions the settings give): any other reads as no size at all and cannot be written.
    void CheckPageSize(const FeatureDefinition& definition, const ValueId& value, const std::string& pointer) const
    {
        if (definition.id.GetNumber() != DataModelIds::FEAT_PAGE_SIZE || value.IsUnspecified() ||
            value == ValueId(DataModelIds::VAL_PAGE_SIZE_CUSTOM)) {
            return;
        }
        for (const StandardPageSize& row : StandardPageSizes()) {
            if (row.value == value.GetNumber()) {
                return;
            }
        }
        Fail(pointer, CXString::Formatted(u"page size %d is not in the page-size database", value.GetNumber()));
    }

    static FeatureType TypeFromName(const std::string& name)
    {
        static const std::map<std::string, FeatureType> types = {
            {"option", FeatureType::Option},
            {"boolean", FeatureType::Boolean},
            {"integer", FeatureType::Integer},
            {"string", FeatureType::String},
            {"bytes", FeatureType::Bytes},
            {"dimension", FeatureType::Dimension},
            {"dateTime", FeatureType::DateTime},
            {"resolution", FeatureType::Resolution},
            {"collection", FeatureType::ListOfFeatures},
            {"list", FeatureType::ListOfValues},
        };
        const auto found = types.find(name);
        return found == types.end() ? FeatureType::None : found->second;
    }

    // ---- values --------------------------------------------------------------------------------

    FeatureValue ReadScalar(const FeatureDefinition& definition, const Json& value, const std::string& pointer) const
    {
        switch (definition.type) {
            case FeatureType::Option:
                return ReadValueId(value, pointer);
            case FeatureType::Boolean:
                if (!value.is_boolean()) {
                    Fail(pointer, u"a boolean value is true or false");
                }
                return value.get<bool>();
            case FeatureType::Integer:
                return static_cast<std::int32_t>(ReadInt32(value, pointer, u"an integer value"));
            case FeatureType::String:
                if (!value.is_string()) {
                    Fail(pointer, u"a string value is a JSON string");
                }
                return CXString::FromMultiByte(value.get<std::string>(), 65001);
            case FeatureType::Bytes: {
                if (!value.is_string()) {
                    Fail(pointer, u"a bytes value is a JSON string of ASCII characters, one byte each");
                }
                const std::string text = value.get<std::string>();
                for (unsigned char c : text) {
                    if (c > 0x7F) {
                        Fail(pointer, u"a bytes value holds ASCII characters only");
                    }
                }
                return ByteBuffer(text.data(), text.size());
            }
            case FeatureType::Dimension: {
                if (!value.is_object()) {
                    Fail(pointer, u"a dimension value is {\"value\": number, \"unit\": 0, 5, 6, 8 or 9}");
                }
                CheckMembers(value, pointer, {"value", "unit"});
                const auto number = value.find("value");
                const auto unit = value.find("unit");
                if (number == value.end() || !number->is_number() || !std::isfinite(number->get<double>())) {
                    Fail(Member(pointer, "value"), u"a dimension needs a finite number as its value");
                }
                if (unit == value.end() || !unit->is_number_integer() ||
                    !Dimension::IsValidUnit(ReadInt32(*unit, Member(pointer, "unit"), u"a unit"))) {
                    Fail(Member(pointer, "unit"),
                         u"the unit is 0 (inches), 5 (mm), 6 (0.1 mm), 8 (0.001 mm) or 9 (points)");
                }
                return Dimension(number->get<double>(), unit->get<int>());
            }
            case FeatureType::DateTime:
                return ReadDateTime(value, pointer);
            case FeatureType::Resolution: {
                if (!value.is_array() || value.size() != 2) {
                    Fail(pointer, u"a resolution value is [cross-feed dpi, feed dpi]");
                }
                const int x = ReadInt32(value[0], Element(pointer, 0), u"a resolution");
                const int y = ReadInt32(value[1], Element(pointer, 1), u"a resolution");
                if (x <= 0 || y <= 0) {
                    Fail(pointer, u"a resolution is positive");
                }
                return Resolution(x, y);
            }
            case FeatureType::None:
            case FeatureType::ListOfFeatures:
            case FeatureType::ListOfValues:
                break;
        }
        Fail(pointer,
             CXString::Formatted(u"a feature of type %s has no value of its own", GetFeatureTypeName(definition.type)));
    }

    AttributeBytesDateTime ReadDateTime(const Json& value, const std::string& pointer) const
    {
        // "YYYY-MM-DDTHH:MM:SS", optionally ".mmm", then "Z": nothing else, not even blanks.
        const std::string text = value.is_string() ? value.get<std::string>() : std::string();
        const auto digits = [&text](std::size_t at, std::size_t count, int& out) {
            if (at + count > text.size()) {
                return false;
            }
            out = 0;
            for (std::size_t i = at; i < at + count; ++i) {
                if (text[i] < '0' || text[i] > '9') {
                    return false;
                }
                out = out * 10 + (text[i] - '0');
            }
            return true;
        };
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
        bool ok = text.size() >= 20 && digits(0, 4, year) && text[4] == '-' && digits(5, 2, month) && text[7] == '-' &&
                  digits(8, 2, day) && text[10] == 'T' && digits(11, 2, hour) && text[13] == ':' &&
                  digits(14, 2, minute) && text[16] == ':' && digits(17, 2, second);
        std::size_t at = 19;
        if (ok && text[at] == '.') {
            ok = digits(at + 1, 3, millisecond);
            at += 4;
        }
        ok = ok && at + 1 == text.size() && text[at] == 'Z' &&
             AttributeBytesDateTime::IsValid(year, month, day, hour, minute, second, millisecond);
        if (!ok) {
            Fail(pointer, u"a date-time value is a UTC time as \"2024-02-29T13:05:09Z\" (milliseconds optional)");
        }
        return AttributeBytesDateTime(year, month, day, hour, minute, second, millisecond);
    }

    std::int32_t ReadCount(const Json& value, const std::string& pointer) const
    {
        const int count = ReadInt32(value, pointer, u"a number of characters");
        if (count < 0) {
            Fail(pointer, u"a number of characters is not negative");
        }
        return count;
    }

    // ---- features ------------------------------------------------------------------------------

    void ApplyFeatures(FeatureDefinition& container, const Json& features, const std::string& pointer, int nesting)
    {
        if (!features.is_array()) {
            Fail(pointer, u"the features are a JSON array of feature entries");
        }
        if (nesting > DataModelFileReader::kMaxNesting) {
            Fail(pointer,
                 CXString::Formatted(u"collections are nested more than %d deep", DataModelFileReader::kMaxNesting));
        }
        std::map<int, std::string> seen;
        for (std::size_t i = 0; i < features.size(); ++i) {
            const Json& entry = features[i];
            const std::string at = Element(pointer, i);
            if (!entry.is_object()) {
                Fail(at, u"a feature entry is a JSON object");
            }
            const auto feature = entry.find("feature");
            if (feature == entry.end()) {
                Fail(at, u"the member \"feature\" is missing");
            }
            const FeatureId id = ReadFeatureId(*feature, Member(at, "feature"));
            if (const auto [previous, added] = seen.emplace(id.GetNumber(), at); !added) {
                Fail(Member(at, "feature"),
                     CXString::Formatted(u"feature %d is defined twice in this collection (also at %S)", id.GetNumber(),
                                         previous->second));
            }
            if (const auto remove = entry.find("remove"); remove != entry.end()) {
                CheckMembers(entry, at, {"feature", "remove", "comment"});
                if (!remove->is_boolean() || !remove->get<bool>()) {
                    Fail(Member(at, "remove"), u"\"remove\" is true or absent");
                }
                if (!container.RemoveChild(id.GetNumber())) {
                    Fail(Member(at, "feature"),
                         CXString::Formatted(u"feature %d cannot be removed: the base does not define it",
                                             id.GetNumber()));
                }
                continue;
            }
            FeatureDefinition* existing = container.FindChild(id.GetNumber());
            const auto type = entry.find("type");
            if (existing == nullptr) {
                if (type == entry.end()) {
                    Fail(at, CXString::Formatted(u"feature %d is new here, so it needs a \"type\"", id.GetNumber()));
                }
                const FeatureType featureType = ReadType(*type, Member(at, "type"));
                existing = &container.AddChild(std::make_unique<FeatureDefinition>(id, featureType, &container));
                if (featureType == FeatureType::ListOfValues) {
                    // The kind of items follows below ("items"), which is required for a new list.
                    if (entry.find("items") == entry.end()) {
                        Fail(at, u"a new list needs \"items\": \"option\" or \"collection\"");
                    }
                }
            } else if (type != entry.end() && ReadType(*type, Member(at, "type")) != existing->type) {
                Fail(Member(at, "type"),
                     CXString::Formatted(u"the base defines feature %d with type %s; remove it to change its type",
                                         id.GetNumber(), GetFeatureTypeName(existing->type)));
            }
            ApplyEntry(*existing, entry, at, nesting);
        }
    }

    FeatureType ReadType(const Json& type, const std::string& pointer) const
    {
        const FeatureType featureType = type.is_string() ? TypeFromName(type.get<std::string>()) : FeatureType::None;
        if (featureType == FeatureType::None) {
            Fail(pointer,
                 u"the type is one of option, boolean, integer, string, bytes, dimension, dateTime, "
                 u"resolution, collection, list");
        }
        return featureType;
    }

    void ReadFlags(FeatureDefinition& definition, const Json& entry, const std::string& at) const
    {
        for (const char* flag : {"required", "available", "persistent"}) {
            const auto value = entry.find(flag);
            if (value == entry.end()) {
                continue;
            }
            if (!value->is_boolean()) {
                Fail(Member(at, flag), CXString::Formatted(u"\"%S\" is true or false", std::string(flag)));
            }
            (std::string(flag) == "required"    ? definition.required
             : std::string(flag) == "available" ? definition.available
                                                : definition.persistent) = value->get<bool>();
        }
    }

    void ApplyEntry(FeatureDefinition& definition, const Json& entry, const std::string& at, int nesting)
    {
        const std::initializer_list<const char*> common = {"feature",   "type",       "required",
                                                           "available", "persistent", "comment"};
        const auto with = [&](std::initializer_list<const char*> more) {
            std::vector<const char*> all(common);
            all.insert(all.end(), more);
            return all;
        };
        std::vector<const char*> allowed;
        switch (definition.type) {
            case FeatureType::Option:
                allowed = with({"values", "default"});
                break;
            case FeatureType::Integer:
                allowed = with({"range", "default"});
                break;
            case FeatureType::Resolution:
                allowed = with({"values", "default"});
                break;
            case FeatureType::String:
            case FeatureType::Bytes:
                allowed = with({"default", "minCharacters", "maxCharacters", "supportedCharacters"});
                break;
            case FeatureType::ListOfFeatures:
                allowed = with({"features"});
                break;
            case FeatureType::ListOfValues:
                allowed = with({"items", "values", "features", "default"});
                break;
            default:
                allowed = with({"default"});
                break;
        }
        for (const auto& [key, value] : entry.items()) {
            if (std::find_if(allowed.begin(), allowed.end(),
                             [&field = key](const char* name) { return field == name; }) == allowed.end()) {
                Fail(Member(at, key), CXString::Formatted(u"a feature of type %s has no member \"%S\"",
                                                          GetFeatureTypeName(definition.type), key));
            }
        }
        ReadFlags(definition, entry, at);

        switch (definition.type) {
            case FeatureType::Option:
                ReadOption(definition, entry, at);
                break;
            case FeatureType::Integer:
                ReadInteger(definition, entry, at);
                break;
            case FeatureType::Resolution:
                ReadResolution(definition, entry, at);
                break;
            case FeatureType::String:
            case FeatureType::Bytes:
                ReadText(definition, entry, at);
                break;
            case FeatureType::ListOfFeatures:
                if (const auto features = entry.find("features"); features != entry.end()) {
                    ApplyFeatures(definition, *features, Member(at, "features"), nesting + 1);
                }
                break;
            case FeatureType::ListOfValues:
                ReadList(definition, entry, at, nesting);
                break;
            default:
                if (const auto value = entry.find("default"); value != entry.end()) {
                    definition.defaultValue = ReadScalar(definition, *value, Member(at, "default"));
                }
                break;
        }
        if (definition.required && definition.type == FeatureType::Option &&
            std::get<ValueId>(definition.defaultValue).IsUnspecified()) {
            Fail(at, u"a required option feature needs a default other than VAL_UNSPECIFIED");
        }
    }

    void ReadValues(FeatureDefinition& definition, const Json& values, const std::string& pointer) const
    {
        if (!values.is_array()) {
            Fail(pointer, u"the values are a JSON array of VAL_ names or numbers");
        }
        definition.allowedValues.clear();
        for (std::size_t i = 0; i < values.size(); ++i) {
            const ValueId value = ReadValueId(values[i], Element(pointer, i));
            CheckPageSize(definition, value, Element(pointer, i));
            if (value.IsUnspecified()) {
                Fail(Element(pointer, i), u"VAL_UNSPECIFIED is always allowed; it is not listed");
            }
            if (std::find(definition.allowedValues.begin(), definition.allowedValues.end(), value) !=
                definition.allowedValues.end()) {
                Fail(Element(pointer, i), CXString::Formatted(u"value %d is listed twice", value.GetNumber()));
            }
            definition.allowedValues.push_back(value);
        }
    }

    void ReadOption(FeatureDefinition& definition, const Json& entry, const std::string& at) const
    {
        if (const auto values = entry.find("values"); values != entry.end()) {
            ReadValues(definition, *values, Member(at, "values"));
        }
        if (const auto value = entry.find("default"); value != entry.end()) {
            definition.defaultValue = ReadValueId(*value, Member(at, "default"));
            CheckPageSize(definition, std::get<ValueId>(definition.defaultValue), Member(at, "default"));
        }
        const ValueId value = std::get<ValueId>(definition.defaultValue);
        if (!definition.AllowsOption(value)) {
            Fail(entry.contains("default") ? Member(at, "default") : at,
                 CXString::Formatted(u"the default %d is not one of the feature's values", value.GetNumber()));
        }
    }

    void ReadInteger(FeatureDefinition& definition, const Json& entry, const std::string& at) const
    {
        if (const auto range = entry.find("range"); range != entry.end()) {
            const std::string pointer = Member(at, "range");
            if (!range->is_array() || range->size() != 2) {
                Fail(pointer, u"a range is [minimum, maximum]");
            }
            const int minimum = ReadInt32((*range)[0], Element(pointer, 0), u"a minimum");
            const int maximum = ReadInt32((*range)[1], Element(pointer, 1), u"a maximum");
            if (minimum > maximum) {
                Fail(pointer, CXString::Formatted(u"the minimum %d is above the maximum %d", minimum, maximum));
            }
            definition.hasRange = true;
            definition.minimum = minimum;
            definition.maximum = maximum;
        }
        if (const auto value = entry.find("default"); value != entry.end()) {
            definition.defaultValue = static_cast<std::int32_t>(ReadInt32(*value, Member(at, "default"), u"a default"));
        }
        const std::int32_t value = std::get<std::int32_t>(definition.defaultValue);
        if (definition.hasRange && (value < definition.minimum || value > definition.maximum)) {
            Fail(entry.contains("default") ? Member(at, "default") : at,
                 CXString::Formatted(u"the default %d is outside the range %d to %d", static_cast<int>(value),
                                     static_cast<int>(definition.minimum), static_cast<int>(definition.maximum)));
        }
    }

    void ReadResolution(FeatureDefinition& definition, const Json& entry, const std::string& at) const
    {
        if (const auto values = entry.find("values"); values != entry.end()) {
            const std::string pointer = Member(at, "values");
            if (!values->is_array()) {
                Fail(pointer, u"the values of a resolution feature are a JSON array of [cross-feed dpi, feed dpi]");
            }
            definition.allowedResolutions.clear();
            for (std::size_t i = 0; i < values->size(); ++i) {
                const Resolution value =
                    std::get<Resolution>(ReadScalar(definition, (*values)[i], Element(pointer, i)));
                if (std::find(definition.allowedResolutions.begin(), definition.allowedResolutions.end(), value) !=
                    definition.allowedResolutions.end()) {
                    Fail(Element(pointer, i),
                         CXString::Formatted(u"resolution %d x %d is listed twice", value.GetX(), value.GetY()));
                }
                definition.allowedResolutions.push_back(value);
            }
        }
        if (const auto value = entry.find("default"); value != entry.end()) {
            definition.defaultValue = ReadScalar(definition, *value, Member(at, "default"));
        }
        const Resolution value = std::get<Resolution>(definition.defaultValue);
        if (!definition.AllowsResolution(value)) {
            Fail(entry.contains("default") ? Member(at, "default") : at,
                 CXString::Formatted(u"the default %d x %d is not one of the feature's resolutions", value.GetX(),
                                     value.GetY()));
        }
    }

    void ReadText(FeatureDefinition& definition, const Json& entry, const std::string& at) const
    {
        int minimum = definition.stringCapability.GetMinCharacters();
        int maximum = definition.stringCapability.GetMaxCharacters();
        CXString supported = definition.stringCapability.GetSupportedCharacters();
        if (const auto value = entry.find("minCharacters"); value != entry.end()) {
            minimum = ReadCount(*value, Member(at, "minCharacters"));
        }
        if (const auto value = entry.find("maxCharacters"); value != entry.end()) {
            maximum = ReadCount(*value, Member(at, "maxCharacters"));
        }
        if (const auto value = entry.find("supportedCharacters"); value != entry.end()) {
            if (!value->is_string()) {
                Fail(Member(at, "supportedCharacters"), u"the supported characters are a JSON string");
            }
            supported = CXString::FromMultiByte(value->get<std::string>(), 65001);
        }
        if (minimum > maximum) {
            Fail(at, CXString::Formatted(u"minCharacters %d is above maxCharacters %d", minimum, maximum));
        }
        definition.stringCapability = StringCapability(minimum, maximum, supported);
        if (const auto value = entry.find("default"); value != entry.end()) {
            definition.defaultValue = ReadScalar(definition, *value, Member(at, "default"));
        }
        CXString text;
        if (const CXString* string = std::get_if<CXString>(&definition.defaultValue)) {
            text = *string;
        } else {
            const ByteBuffer& bytes = std::get<ByteBuffer>(definition.defaultValue);
            text = CXString::FromMultiByte(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                           1252);
        }
        const std::string pointer = entry.contains("default") ? Member(at, "default") : at;
        const auto length = static_cast<int>(text.GetLength());
        // An empty default stands for "nothing entered" and is always allowed.
        if (length != 0 && (length < minimum || length > maximum)) {
            Fail(pointer, CXString::Formatted(u"the default has %d characters; the feature takes %d to %d", length,
                                              minimum, maximum));
        }
        if (!supported.IsEmpty()) {
            for (std::size_t i = 0; i < text.GetLength(); ++i) {
                if (supported.Find(text.GetAt(i)) < 0) {
                    Fail(pointer, CXString::Formatted(u"character %zu of the default is not a supported character", i));
                }
            }
        }
    }

    void ReadList(FeatureDefinition& definition, const Json& entry, const std::string& at, int nesting)
    {
        if (const auto items = entry.find("items"); items != entry.end()) {
            const std::string pointer = Member(at, "items");
            const std::string kind = items->is_string() ? items->get<std::string>() : std::string();
            const FeatureType itemType = kind == "option"       ? FeatureType::Option
                                         : kind == "collection" ? FeatureType::ListOfFeatures
                                                                : FeatureType::None;
            if (itemType == FeatureType::None) {
                Fail(pointer, u"the items of a list are \"option\" or \"collection\"");
            }
            if (definition.item && definition.item->type != itemType) {
                Fail(pointer, CXString::Formatted(u"the base's list holds %s items; remove it to change them",
                                                  GetFeatureTypeName(definition.item->type)));
            }
            if (!definition.item) {
                definition.item = std::make_unique<FeatureDefinition>(definition.id, itemType, &definition);
            }
        }
        FeatureDefinition& item = *definition.item;
        if (item.type == FeatureType::Option) {
            if (entry.contains("features")) {
                Fail(Member(at, "features"), u"a list of options has no features; its items are values");
            }
            if (const auto values = entry.find("values"); values != entry.end()) {
                ReadValues(item, *values, Member(at, "values"));
            }
        } else {
            if (entry.contains("values")) {
                Fail(Member(at, "values"), u"a list of collections has no values; its items have features");
            }
            if (const auto features = entry.find("features"); features != entry.end()) {
                ApplyFeatures(item, *features, Member(at, "features"), nesting + 1);
            }
        }
        if (const auto value = entry.find("default"); value != entry.end()) {
            ReadListDefault(definition, *value, Member(at, "default"));
        }
        // Values may have changed since the default was read (a product narrowing a base's list).
        for (const ValueId& option : definition.defaultOptionItems) {
            if (!item.AllowsOption(option)) {
                Fail(entry.contains("default") ? Member(at, "default") : at,
                     CXString::Formatted(u"default item %d is not one of the list's values", option.GetNumber()));
            }
        }
    }

    void ReadListDefault(FeatureDefinition& definition, const Json& value, const std::string& pointer) const
    {
        if (!value.is_array()) {
            Fail(pointer, u"the default of a list is a JSON array of its items");
        }
        FeatureDefinition& item = *definition.item;
        definition.defaultOptionItems.clear();
        definition.defaultCollectionItems.clear();
        for (std::size_t i = 0; i < value.size(); ++i) {
            const std::string at = Element(pointer, i);
            if (item.type == FeatureType::Option) {
                definition.defaultOptionItems.push_back(ReadValueId(value[i], at));
                CheckPageSize(item, definition.defaultOptionItems.back(), at);
                continue;
            }
            std::vector<FeatureDefinition::ItemValue> values;
            ReadItemValues(item, value[i], at, FeatureIdWithContext(), values);
            definition.defaultCollectionItems.push_back(std::move(values));
        }
    }

    void ReadItemValues(const FeatureDefinition& collection, const Json& object, const std::string& pointer,
                        const FeatureIdWithContext& prefix, std::vector<FeatureDefinition::ItemValue>& values) const
    {
        if (!object.is_object()) {
            Fail(pointer, u"an item of a list of collections is a JSON object of feature names and values");
        }
        for (const auto& [key, value] : object.items()) {
            const std::string at = Member(pointer, key);
            Json name = key;
            if (!key.empty() && key.find_first_not_of("0123456789") == std::string::npos && key.size() < 10) {
                name = std::stoi(key);
            }
            const FeatureId id = ReadFeatureId(name, at);
            const FeatureDefinition* child = collection.FindChild(id.GetNumber());
            if (child == nullptr) {
                Fail(at, CXString::Formatted(u"the list's items have no feature %d", id.GetNumber()));
            }
            const FeatureIdWithContext path(prefix, id);
            if (child->type == FeatureType::ListOfFeatures) {
                ReadItemValues(*child, value, at, path, values);
                continue;
            }
            if (child->type == FeatureType::ListOfValues) {
                Fail(at, u"lists inside a list's items start empty; they have no default here");
            }
            const FeatureValue read = ReadScalar(*child, value, at);
            if (const ValueId* option = std::get_if<ValueId>(&read)) {
                CheckPageSize(*child, *option, at);
            }
            if (const ValueId* option = std::get_if<ValueId>(&read);
                option != nullptr && !child->AllowsOption(*option)) {
                Fail(at, CXString::Formatted(u"value %d is not one of feature %d's values", option->GetNumber(),
                                             id.GetNumber()));
            }
            if (const Resolution* resolution = std::get_if<Resolution>(&read);
                resolution != nullptr && !child->AllowsResolution(*resolution)) {
                Fail(at, CXString::Formatted(u"resolution %d x %d is not one of feature %d's resolutions",
                                             resolution->GetX(), resolution->GetY(), id.GetNumber()));
            }
            if (const std::int32_t* number = std::get_if<std::int32_t>(&read);
                number != nullptr && child->hasRange && (*number < child->minimum || *number > child->maximum)) {
                Fail(at, CXString::Formatted(u"%d is outside feature %d's range %d to %d", static_cast<int>(*number),
                                             id.GetNumber(), static_cast<int>(child->minimum),
                                             static_cast<int>(child->maximum)));
            }
            values.push_back({path, read});
        }
    }

    // ---- constraints ---------------------------------------------------------------------------

    void ReadConstraints(DataModelDefinition& definition, const Json& constraints, const std::string& pointer) const
    {
        if (!constraints.is_array()) {
            Fail(pointer, u"the constraints are a JSON array");
        }
        for (std::size_t i = 0; i < constraints.size(); ++i) {
            const Json& entry = constraints[i];
            const std::string at = Element(pointer, i);
            if (!entry.is_object()) {
                Fail(at, u"a constraint is a JSON object");
            }
            CheckMembers(entry, at, {"name", "conditions", "comment"});
            CXString name;
            if (const auto value = entry.find("name"); value != entry.end()) {
                if (!value->is_string()) {
                    Fail(Member(at, "name"), u"the name is a JSON string");
                }
                name = CXString::FromMultiByte(value->get<std::string>(), 65001);
            }
            const auto conditions = entry.find("conditions");
            if (conditions == entry.end() || !conditions->is_array() || conditions->size() < 2) {
                Fail(conditions == entry.end() ? at : Member(at, "conditions"),
                     u"a constraint has \"conditions\": an array of at least two conditions");
            }
            std::vector<ConstraintMkIICondition> read;
            for (std::size_t j = 0; j < conditions->size(); ++j) {
                read.push_back(ReadCondition(definition, (*conditions)[j], Element(Member(at, "conditions"), j)));
            }
            if (name.IsEmpty()) {
                name = CXString::Formatted(u"%S #%zu", file_, i);
            }
            definition.Constraints().push_back(
                std::make_shared<const ConstraintMkIIDefinition>(std::move(read), ConstraintMkIIOptions(name)));
        }
    }

    ConstraintMkIICondition ReadCondition(const DataModelDefinition& definition, const Json& entry,
                                          const std::string& at) const
    {
        if (!entry.is_object()) {
            Fail(at, u"a condition is a JSON object");
        }
        CheckMembers(entry, at, {"feature", "equals", "notEquals", "comment"});
        const auto feature = entry.find("feature");
        if (feature == entry.end()) {
            Fail(at, u"the member \"feature\" is missing");
        }
        const FeatureIdWithContext path = ReadFeaturePath(*feature, Member(at, "feature"));
        const FeatureDefinition* target = &definition.Root();
        for (const FeatureId& step : path.GetPath()) {
            target = target->type == FeatureType::ListOfFeatures ? target->FindChild(step.GetNumber()) : nullptr;
            if (target == nullptr) {
                Fail(Member(at, "feature"),
                     CXString::Formatted(u"%s is no feature of the model reached through collections only",
                                         path.GetAsString()));
            }
        }
        if (target->type != FeatureType::Option && target->type != FeatureType::Boolean &&
            target->type != FeatureType::Integer) {
            Fail(Member(at, "feature"), CXString::Formatted(u"conditions compare option, boolean or integer features, "
                                                            u"not %s features",
                                                            GetFeatureTypeName(target->type)));
        }
        const auto equals = entry.find("equals");
        const auto notEquals = entry.find("notEquals");
        if ((equals == entry.end()) == (notEquals == entry.end())) {
            Fail(at, u"a condition has exactly one of \"equals\" and \"notEquals\"");
        }
        const bool isEqual = equals != entry.end();
        const FeatureValue value =
            ReadScalar(*target, isEqual ? *equals : *notEquals, Member(at, isEqual ? "equals" : "notEquals"));
        return ConstraintMkIICondition(
            path, isEqual ? DataModelCodes::COMPARISON_EQUAL : DataModelCodes::COMPARISON_NOT_EQUAL, value);
    }

    std::string file_;
};

}  // namespace

std::unique_ptr<DataModelDefinition> DataModelFileReader::ReadFile(const std::string& posixPath)
{
    std::set<std::string> chain;
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(posixPath, error);
    chain.insert(error ? posixPath : canonical.string());
    return Reader(posixPath).Read(0, chain);
}
