#include "AttributeTranslatorForXmlImpl.h"

#include "DataModel.h"
#include "SettingNode.h"

#include "t2core/DataModelCodes.h"
#include "t2util/TalvoException.h"

#include <pugixml.hpp>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

using namespace DataModelIds;

constexpr const char16_t* kMethod = u"AttributeTranslatorForXml::ExportToBuffer";
constexpr const char* kTpifVersion = "1.0";

// The element of a feature: its keyword in lower case with hyphens ("media-type"), or "feature"
// (with the number as an attribute) for a feature the name table lacks.
std::string ElementName(int number)
{
    const CXString keyword = FeatureId(number).GetFeatureName();
    if (keyword.IsEmpty())
        return "feature";
    std::string name = keyword.ToUtf8();
    for (char& c : name) {
        if (c == '_')
            c = '-';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// A code point XML 1.0 can carry.
bool IsXmlChar(char32_t c)
{
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text as UTF-8, with what XML cannot carry (controls, lone surrogates) as U+FFFD.
std::string XmlText(const CXString& text)
{
    const std::u16string_view units(text.c_str(), text.GetLength());
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, IsXmlChar(c) && !(c >= 0xD800 && c <= 0xDFFF) ? c : U'\uFFFD');
    }
    return out;
}

std::string Base64(const ByteBuffer& bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    std::string out;
    for (std::size_t i = 0; i < size; i += 3) {
        const std::uint32_t n = (std::uint32_t{data[i]} << 16) | (i + 1 < size ? std::uint32_t{data[i + 1]} << 8 : 0) |
                                (i + 2 < size ? std::uint32_t{data[i + 2]} : 0);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < size ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < size ? kDigits[n & 63] : '=';
    }
    return out;
}

// A number as the classic locale writes it, shortest exact form.
std::string Decimal(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(15);
    text << value;
    return text.str();
}

// Windows-1252's bytes 0x80 to 0x9F; 0 where it has none.
constexpr std::array<char16_t, 32> kCp1252High = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// UTF-8 to Windows-1252; characters it lacks become character references, which stand only in
// texts and attribute values (names and markup are ASCII), where XML allows them.
std::string ToWindows1252(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t c = lead;
        std::size_t length = 1;
        if (lead >= 0xF0) {
            length = 4;
            c = lead & 0x07;
        } else if (lead >= 0xE0) {
            length = 3;
            c = lead & 0x0F;
        } else if (lead >= 0xC0) {
            length = 2;
            c = lead & 0x1F;
        }
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        bool mapped = false;
        for (std::size_t k = 0; k < kCp1252High.size(); ++k) {
            if (kCp1252High[k] != 0 && kCp1252High[k] == c) {
                out += static_cast<char>(0x80 + k);
                mapped = true;
                break;
            }
        }
        if (!mapped)
            out += "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ";";
    }
    return out;
}

class Writer {
public:
    Writer(int participatingFeatures) : participating_(participatingFeatures) {}

    void WriteCollection(const SettingNode& collection, pugi::xml_node parent) const
    {
        for (const auto& [number, child] : collection.children) {
            if (!Participates(collection, number))
                continue;
            WriteNode(*child, number, parent);
        }
    }

private:
    // The print job's ticket leaves out the fax collection; neither ticket carries a passcode in
    // clear: the job passcode never, the secure-print and saved-job passcodes only when their
    // masking option says they are encrypted.
    bool Participates(const SettingNode& collection, int number) const
    {
        if (collection.parent == nullptr && number == FEAT_FAX && participating_ != DataModelCodes::TPIF_FAX_JOB)
            return false;
        // The printer's own configuration is no part of a job's ticket.
        if (collection.parent == nullptr && number == FEAT_DEVICE_SETTINGS)
            return false;
        if (number == FEAT_JOB_PASSCODE)
            return false;
        if (number == FEAT_SECURE_PRINT_PASSCODE)
            return IsEncrypted(collection, FEAT_PASSCODE_ENCRYPTION);
        if (number == FEAT_SAVED_JOB_PASSCODE)
            return IsEncrypted(collection, FEAT_SAVED_JOB_PASSCODE_ENCRYPTION);
        return true;
    }

    static bool IsEncrypted(const SettingNode& collection, int maskingFeature)
    {
        const SettingNode* masking = collection.FindChild(maskingFeature);
        if (masking == nullptr)
            return false;
        const ValueId* value = std::get_if<ValueId>(&masking->value);
        return value != nullptr && value->GetNumber() == VAL_ENCRYPTED;
    }

    // An option set to VAL_UNSPECIFIED says "not set": the ticket leaves it out.
    static bool IsUnset(const SettingNode& node)
    {
        const ValueId* value = std::get_if<ValueId>(&node.value);
        return node.definition->type == FeatureType::Option && value != nullptr && value->IsUnspecified();
    }

    // True when something of the node is specified.
    static bool HasSpecified(const SettingNode& node)
    {
        if (IsUnset(node))
            return false;
        if (node.definition->type == FeatureType::ListOfFeatures) {
            for (const auto& [number, child] : node.children)
                if (HasSpecified(*child))
                    return true;
            return false;
        }
        return node.specified;
    }

    void WriteNode(const SettingNode& node, int number, pugi::xml_node parent) const
    {
        if (!HasSpecified(node))
            return;
        const FeatureDefinition& definition = *node.definition;
        const std::string name = ElementName(number);
        pugi::xml_node element = parent.append_child(name.c_str());
        if (name == "feature")
            element.append_attribute("number") = number;
        switch (definition.type) {
            case FeatureType::ListOfFeatures:
                element.append_attribute("syntax") = "collection";
                WriteCollection(node, element);
                break;
            case FeatureType::ListOfValues:
                element.append_attribute("syntax") = "1setOf";
                for (const auto& item : node.items) {
                    if (item->definition->type == FeatureType::ListOfFeatures) {
                        pugi::xml_node member = element.append_child("collection");
                        WriteCollection(*item, member);
                    } else if (!IsUnset(*item)) {
                        WriteValue(*item, element.append_child("value"));
                    }
                }
                break;
            default:
                WriteValue(node, element);
                break;
        }
    }

    static void WriteValue(const SettingNode& node, pugi::xml_node element)
    {
        const FeatureValue& value = node.value;
        std::string syntax;
        std::string text;
        switch (node.definition->type) {
            case FeatureType::Option: {
                const ValueId& option = std::get<ValueId>(value);
                if (const FeatureDefinition::RunTimeValue* runTime =
                        node.definition->ValueDefinition().FindRunTimeValue(option)) {
                    syntax = "name";
                    text = XmlText(runTime->name);
                } else if (option.DoesValueIdExist()) {
                    syntax = "keyword";
                    text = option.GetValueName().ToUtf8();
                } else {
                    syntax = "enum";
                    text = std::to_string(option.GetNumber());
                }
                break;
            }
            case FeatureType::Boolean:
                syntax = "boolean";
                text = std::get<bool>(value) ? "true" : "false";
                break;
            case FeatureType::Integer:
                syntax = "integer";
                text = std::to_string(std::get<std::int32_t>(value));
                break;
            case FeatureType::String:
                syntax = "text";
                text = XmlText(std::get<CXString>(value));
                break;
            case FeatureType::Bytes:
                syntax = "octetString";
                text = Base64(std::get<ByteBuffer>(value));
                break;
            case FeatureType::Dimension: {
                const Dimension& dimension = std::get<Dimension>(value);
                syntax = "dimension";
                element.append_attribute("syntax") = syntax.c_str();
                element.append_attribute("unit") = dimension.GetUnit();
                element.text().set(Decimal(dimension.GetValue(dimension.GetUnit())).c_str());
                return;
            }
            case FeatureType::DateTime:
                syntax = "dateTime";
                text = std::get<AttributeBytesDateTime>(value).GetAsString().ToUtf8();
                break;
            case FeatureType::Resolution: {
                const Resolution& resolution = std::get<Resolution>(value);
                syntax = "resolution";
                element.append_attribute("syntax") = syntax.c_str();
                element.append_attribute("unit") = resolution.GetUnit();
                element.text().set(
                    (std::to_string(resolution.GetX()) + "x" + std::to_string(resolution.GetY())).c_str());
                return;
            }
            default:
                return;
        }
        element.append_attribute("syntax") = syntax.c_str();
        element.text().set(text.c_str());
    }

    int participating_;
};

class StringWriter final : public pugi::xml_writer {
public:
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

}  // namespace

AttributeTranslatorForXmlImpl::AttributeTranslatorForXmlImpl(std::shared_ptr<DataModel> model,
                                                             int participatingFeatures)
    : model_(std::move(model)), participatingFeatures_(participatingFeatures)
{
}

void AttributeTranslatorForXmlImpl::ExportToBuffer(ByteBuffer& buffer, int encoding, bool flag)
{
    if (encoding != 1 && encoding != 2) {
        T2_THROW(InvalidArgument, kMethod, u"encoding %d is neither 1 (ANSI) nor 2 (UTF-8)", encoding);
    }
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("tpif");
    root.append_attribute("version") = kTpifVersion;
    root.append_attribute("job") = participatingFeatures_ == DataModelCodes::TPIF_FAX_JOB ? "fax" : "print";
    Writer(participatingFeatures_).WriteCollection(*model_->GetCurrentRoot(), root);

    StringWriter out;
    // The declaration is written here, so that it names the encoding the bytes are in.
    document.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    std::string text = encoding == 1 ? ToWindows1252(out.text) : out.text;
    if (flag) {
        text.insert(0, encoding == 1 ? "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
                                     : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    }
    buffer.append(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}
