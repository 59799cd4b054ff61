#include "PjlChecker.h"

#include <cctype>

namespace printer {

namespace {

constexpr std::string_view kExit = "\x1b%-12345X";
constexpr std::string_view kPrefix = "@PJL";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A byte a PJL line may hold: tab, and 32 to 255 but DEL.
bool IsLineByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte != 0x7F);
}

std::string Upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

std::string Shown(std::string_view text, std::size_t limit = 120)
{
    std::string shown;
    for (char c : text.substr(0, limit)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0x0F];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string At(std::size_t offset)
{
    return "offset " + std::to_string(offset);
}

// A value that is no quoted string: a number (digits, an optional sign and one '.') or an
// alphanumeric word (a letter, then letters and digits).
bool ReadBareValue(std::string_view line, std::size_t& i, std::string& value)
{
    const std::size_t start = i;
    if (i < line.size() && (IsDigit(line[i]) || line[i] == '+' || line[i] == '-' || line[i] == '.')) {
        std::size_t j = i;
        if (line[j] == '+' || line[j] == '-')
            ++j;
        // A digit must come before the decimal point.
        if (j >= line.size() || !IsDigit(line[j]))
            return false;
        while (j < line.size() && IsDigit(line[j]))
            ++j;
        if (j < line.size() && line[j] == '.')
            ++j;
        while (j < line.size() && IsDigit(line[j]))
            ++j;
        i = j;
        value = std::string(line.substr(start, i - start));
        return true;
    }
    if (i >= line.size() || !IsLetter(line[i]))
        return false;
    while (i < line.size() && (IsLetter(line[i]) || IsDigit(line[i])))
        ++i;
    value = std::string(line.substr(start, i - start));
    return true;
}

// Lines that begin with "@PJL" inside text that is no PJL.
void FindPjlInside(std::string_view text, std::size_t offset, std::vector<std::string>& faults)
{
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.substr(at, kPrefix.size()) == kPrefix) {
            const std::size_t end = text.find('\n', at);
            faults.push_back(At(offset + at) + ": a PJL line inside the page description: \"" +
                             Shown(text.substr(at, end == std::string_view::npos ? end : end - at)) + "\"");
        }
        const std::size_t next = text.find('\n', at);
        if (next == std::string_view::npos)
            break;
        at = next + 1;
    }
}

bool IsBlankText(std::string_view text)
{
    for (char c : text) {
        if (c != '\r' && c != '\n')
            return false;
    }
    return true;
}

bool IsEndOfJobPart(const PjlPart& part)
{
    if (part.lines.empty() || !part.pdl.empty() || part.languageSwitch)
        return false;
    for (const PjlLine& line : part.lines) {
        if (line.command != "EOJ")
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> ParsePjlLine(std::string_view line, PjlLine& parsed)
{
    parsed.text = std::string(line);
    parsed.command.clear();
    parsed.options.clear();
    parsed.words.clear();
    if (line.substr(0, kPrefix.size()) != kPrefix)
        return "does not begin with \"@PJL\"";
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (!IsLineByte(line[i]))
            return "holds the control byte " + Shown(line.substr(i, 1)) + " at column " + std::to_string(i);
    }
    std::size_t i = kPrefix.size();
    if (i == line.size())
        return std::nullopt;
    if (!IsBlank(line[i]))
        return "\"@PJL\" is not followed by white space";
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    if (i == line.size())
        return std::nullopt;
    const std::size_t commandStart = i;
    if (!IsLetter(line[i]))
        return "the command does not begin with a letter";
    while (i < line.size() && (IsLetter(line[i]) || IsDigit(line[i])))
        ++i;
    parsed.command = Upper(line.substr(commandStart, i - commandStart));
    if (parsed.command == "COMMENT" || parsed.command == "ECHO") {
        if (i < line.size() && !IsBlank(line[i]))
            return "the command runs into its words";
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        parsed.words = std::string(line.substr(i));
        std::size_t quotes = 0;
        for (char c : parsed.words)
            quotes += c == '"' ? 1 : 0;
        if (quotes % 2 != 0)
            return "the comment's quoted texts do not close: " + std::to_string(quotes) + " quotation marks";
        return std::nullopt;
    }

    // A command that takes a value of its own ("@PJL LDUPLICATEHELDJOBS=DELETE") is an option
    // named as the command.
    bool first = true;
    while (true) {
        const std::size_t before = i;
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i == line.size())
            return std::nullopt;
        PjlOption option;
        if (first && before == i && (line[i] == '=' || line[i] == ':')) {
            option.name = parsed.command;
        } else {
            if (!first && before == i)
                return "no white space before \"" + Shown(line.substr(i, 20)) + "\"";
            const std::size_t nameStart = i;
            if (!IsLetter(line[i]))
                return "an option does not begin with a letter at column " + std::to_string(i);
            while (i < line.size() && (IsLetter(line[i]) || IsDigit(line[i]) || line[i] == '_'))
                ++i;
            option.name = Upper(line.substr(nameStart, i - nameStart));
            while (i < line.size() && IsBlank(line[i]))
                ++i;
        }
        first = false;
        if (i < line.size() && (line[i] == '=' || line[i] == ':')) {
            option.modifier = line[i] == ':';
            option.hasValue = true;
            ++i;
            while (i < line.size() && IsBlank(line[i]))
                ++i;
            if (i == line.size())
                return "option " + option.name + " has no value";
            if (line[i] == '"') {
                const std::size_t close = line.find('"', i + 1);
                if (close == std::string_view::npos)
                    return "the quoted value of " + option.name + " does not close";
                option.quoted = true;
                option.value = std::string(line.substr(i + 1, close - i - 1));
                i = close + 1;
            } else if (!ReadBareValue(line, i, option.value)) {
                return "option " + option.name + " has no number, word or quoted text as value at column " +
                       std::to_string(i);
            }
            if (i < line.size() && !IsBlank(line[i]))
                return "the value of " + option.name + " runs into \"" + Shown(line.substr(i, 20)) + "\"";
        }
        parsed.options.push_back(option);
    }
}

PjlStream ParsePjlStream(std::string_view stream)
{
    PjlStream result;
    std::vector<std::size_t> starts{0};
    for (std::size_t at = stream.find(kExit); at != std::string_view::npos; at = stream.find(kExit, at + kExit.size()))
        starts.push_back(at + kExit.size());
    for (std::size_t p = 0; p < starts.size(); ++p) {
        const std::size_t start = starts[p];
        const std::size_t end = p + 1 < starts.size() ? starts[p + 1] - kExit.size() : stream.size();
        const std::string_view text = stream.substr(start, end - start);
        PjlPart part;
        part.offset = start;
        std::size_t at = 0;
        // Before the first exit there is no PJL context: whatever stands there is no PJL.
        while (p > 0 && at < text.size() && text.substr(at, kPrefix.size()) == kPrefix) {
            const std::size_t lineEnd = text.find('\n', at);
            if (lineEnd == std::string_view::npos) {
                result.faults.push_back(At(start + at) + ": a PJL line without a line feed: \"" +
                                        Shown(text.substr(at)) + "\"");
                at = text.size();
                break;
            }
            std::string_view line = text.substr(at, lineEnd - at);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            PjlLine parsed;
            parsed.offset = start + at;
            if (const std::optional<std::string> fault = ParsePjlLine(line, parsed))
                result.faults.push_back(At(parsed.offset) + ": \"" + Shown(line) + "\" " + *fault);
            at = lineEnd + 1;
            const bool enter = parsed.command == "ENTER" && !parsed.options.empty() &&
                               parsed.options.front().name == "LANGUAGE" && parsed.options.front().hasValue;
            part.lines.push_back(std::move(parsed));
            if (enter) {
                part.languageSwitch = true;
                break;
            }
        }
        part.pdl = text.substr(at);
        result.parts.push_back(std::move(part));
    }
    return result;
}

std::string WithoutTicket(std::string_view stream)
{
    std::string rest(stream);
    const std::size_t start = rest.find("<?xml");
    // Only a ticket ahead of the page description: before the first line of PostScript.
    if (start == std::string::npos || start > rest.find("%!PS"))
        return rest;
    const std::size_t end = rest.find("</tpif>", start);
    if (end == std::string::npos)
        return rest;
    std::size_t lineEnd = rest.find('\n', end);
    lineEnd = lineEnd == std::string::npos ? rest.size() : lineEnd + 1;
    return rest.erase(start, lineEnd - start);
}

std::vector<std::string> CheckPjl(std::string_view original, PjlDialect dialect)
{
    const std::string withoutTicket = WithoutTicket(original);
    const std::string_view stream = withoutTicket;
    PjlStream parsed = ParsePjlStream(stream);
    std::vector<std::string>& faults = parsed.faults;
    const std::vector<PjlPart>& parts = parsed.parts;

    if (dialect == PjlDialect::None) {
        if (parts.size() > 1)
            faults.push_back(At(parts[1].offset - kExit.size()) + ": a universal exit in a stream without PJL");
        for (const PjlPart& part : parts)
            FindPjlInside(part.pdl, part.offset + (part.pdl.data() - stream.substr(part.offset).data()), faults);
        return faults;
    }

    if (!IsBlankText(parts.front().pdl))
        faults.push_back("offset 0: text before the first universal exit: \"" + Shown(parts.front().pdl) + "\"");
    if (parts.size() < 2) {
        faults.push_back("the stream has no universal exit");
        return faults;
    }

    // The job's header is the first part after an exit that is more than the end of an earlier
    // job (the separator page's).
    std::size_t header = 1;
    while (header + 1 < parts.size() && IsEndOfJobPart(parts[header]))
        ++header;
    const PjlPart& head = parts[header];
    if (dialect == PjlDialect::LanguageSwitch && !head.languageSwitch)
        faults.push_back(At(head.offset) + ": the job's header does not end with \"@PJL ENTER LANGUAGE\"");
    if (dialect == PjlDialect::NoLanguageSwitch && head.languageSwitch)
        faults.push_back(At(head.lines.back().offset) + ": the job's header switches language: \"" +
                         Shown(head.lines.back().text) + "\"");

    for (std::size_t p = 1; p < parts.size(); ++p) {
        const PjlPart& part = parts[p];
        const std::size_t pdlOffset =
            part.offset + static_cast<std::size_t>(part.pdl.data() - stream.substr(part.offset).data());
        const bool pdlAllowed = part.languageSwitch || (dialect == PjlDialect::NoLanguageSwitch && p == header);
        if (!pdlAllowed && !part.pdl.empty())
            faults.push_back(At(pdlOffset) + ": text that is no PJL without a language switch: \"" + Shown(part.pdl) +
                             "\"");
        else
            FindPjlInside(part.pdl, pdlOffset, faults);
    }

    std::size_t last = parts.size() - 1;
    if (last > header && parts[last].lines.empty() && parts[last].pdl.empty())
        --last;
    if (last <= header || !IsEndOfJobPart(parts[last]))
        faults.push_back(At(parts[last].offset) + ": the job does not end with \"@PJL EOJ\" after a universal exit");
    return faults;
}

::testing::AssertionResult PjlIsWellFormed(std::string_view stream, PjlDialect dialect)
{
    const std::vector<std::string> faults = CheckPjl(stream, dialect);
    if (faults.empty())
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << faults.size() << " PJL fault(s):";
    for (const std::string& fault : faults)
        failure << "\n  " << fault;
    failure << "\nin the stream \"" << Shown(stream, 2000) << "\"";
    return failure;
}

std::vector<PjlLine> PjlLines(std::string_view stream)
{
    std::vector<PjlLine> lines;
    for (PjlPart& part : ParsePjlStream(stream).parts) {
        for (PjlLine& line : part.lines)
            lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace printer
