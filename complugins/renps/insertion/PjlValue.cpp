#include "renps/insertion/PjlValue.h"

#include <string_view>

namespace {

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

CXString SanitizeString(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x20 || c == 0x7F || c == u'"')
            continue;
        if (IsHighSurrogate(c)) {
            if (i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
                out += c;
                out += text[++i];
            }
            continue;
        }
        if (IsLowSurrogate(c))
            continue;
        out += c;
    }
    return CXString(std::move(out));
}

CXString SanitizeAlphanumeric(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text) {
        if (IsAsciiLetter(c) || (IsAsciiDigit(c) && !out.empty()))
            out += c;
    }
    return CXString(std::move(out));
}

}  // namespace

CXString SanitizePjlValue(const CXString& value, PjlValueForm form)
{
    return form == PjlValueForm::Alphanumeric ? SanitizeAlphanumeric(value.str()) : SanitizeString(value.str());
}

CXString SanitizeFaxValue(const CXString& value, FaxValueForm form)
{
    std::u16string_view allowed;
    switch (form) {
        case FaxValueForm::Number:
            allowed = u" +-,*#()";
            break;
        case FaxValueForm::Mailbox:
            break;
        case FaxValueForm::SendTime:
            allowed = u" :-/.";
            break;
    }
    std::u16string out;
    for (const char16_t c : value.str()) {
        if (IsAsciiDigit(c) || allowed.find(c) != std::u16string_view::npos)
            out += c;
    }
    const std::size_t first = out.find_first_not_of(u' ');
    if (first == std::u16string::npos)
        return CXString();
    return CXString(out.substr(first, out.find_last_not_of(u' ') - first + 1));
}
