#include "OidChecker.h"

namespace printer {

namespace {

constexpr std::string_view kCommentPrefix = "%%OID_ATT_";
constexpr std::string_view kPjlPrefix = "@PJL COMMENT OID_ATT_";

bool IsWordCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

std::string Shown(std::string_view line)
{
    std::string shown;
    for (const char c : line.substr(0, 120)) {
        if (IsControl(c)) {
            static constexpr char kDigits[] = "0123456789abcdef";
            const auto byte = static_cast<unsigned char>(c);
            shown += "\\x";
            shown += kDigits[byte >> 4];
            shown += kDigits[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return shown;
}

// The fault of one line (without its LF), or empty with the attribute filled in.
std::string ParseLine(std::string_view line, OidAttribute& attribute)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::string_view rest = line.substr(attribute.form == OidForm::Comment ? kCommentPrefix.size() : kPjlPrefix.size());
    std::size_t at = 0;
    while (at < rest.size() && IsWordCharacter(rest[at]))
        ++at;
    if (at == 0)
        return "an attribute line without a name";
    attribute.name = std::string(rest.substr(0, at));
    rest.remove_prefix(at);
    if (rest.empty() || rest.front() != ' ')
        return "no blank and value after the attribute's name";
    rest.remove_prefix(1);
    if (rest.empty())
        return "no value after the attribute's name";
    if (rest.front() == '"') {
        const std::size_t close = rest.find('"', 1);
        if (close == std::string_view::npos)
            return "a quoted value without its closing quote";
        attribute.quoted = true;
        attribute.value = std::string(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
    } else {
        at = 0;
        while (at < rest.size() && IsWordCharacter(rest[at]))
            ++at;
        if (at == 0)
            return "a value that is neither a keyword nor a quoted text";
        attribute.value = std::string(rest.substr(0, at));
        rest.remove_prefix(at);
    }
    for (const char c : attribute.value) {
        if (IsControl(c))
            return "a control character inside the value";
    }
    if (!rest.empty() && rest.front() == ';') {
        attribute.semicolon = true;
        rest.remove_prefix(1);
    }
    if (!rest.empty())
        return "text after the value: \"" + Shown(rest) + "\"";
    return {};
}

}  // namespace

OidLines ParseOidLines(std::string_view stream)
{
    OidLines lines;
    std::size_t start = 0;
    while (start < stream.size()) {
        const std::size_t end = stream.find('\n', start);
        const std::string_view line = stream.substr(start, end == std::string_view::npos ? end : end - start);
        OidAttribute attribute;
        attribute.offset = start;
        const bool comment = line.starts_with(kCommentPrefix);
        const bool pjl = line.starts_with(kPjlPrefix);
        if (comment || pjl) {
            attribute.form = comment ? OidForm::Comment : OidForm::Pjl;
            std::string fault = ParseLine(line, attribute);
            if (fault.empty() && end == std::string_view::npos)
                fault = "the stream ends inside the line";
            if (fault.empty())
                lines.attributes.push_back(std::move(attribute));
            else
                lines.faults.push_back("offset " + std::to_string(start) + ": " + fault + " in \"" + Shown(line) +
                                       "\"");
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::vector<OidAttribute> OidAttributesNamed(const OidLines& lines, std::string_view name)
{
    std::vector<OidAttribute> named;
    for (const OidAttribute& attribute : lines.attributes) {
        if (attribute.name == name)
            named.push_back(attribute);
    }
    return named;
}

::testing::AssertionResult OidIsWellFormed(std::string_view stream)
{
    const OidLines lines = ParseOidLines(stream);
    if (lines.faults.empty())
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << lines.faults.size() << " faulty OID attribute line(s):";
    for (const std::string& fault : lines.faults)
        failure << "\n  " << fault;
    return failure;
}

}  // namespace printer
