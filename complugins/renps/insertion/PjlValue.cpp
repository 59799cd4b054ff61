#include "renps/insertion/PjlValue.h"

#include "renps/insertion/Utf16Filter.h"

#include <string_view>

namespace {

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
    return CXString(FilterUtf16(text, [](char16_t c) { return c < 0x20 || c == 0x7F || c == u'"' ? u'\0' : c; }));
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
