// The walk the outside-text writers share: a text taken unit by unit, surrogate pairs kept whole
// and unpaired surrogates dropped (no code page can carry them).
#pragma once

#include <cstddef>
#include <string>

// The text with each unit other than a surrogate replaced by what map answers for it: the unit to
// keep, or u'\0' to drop it.
template <typename Map>
std::u16string FilterUtf16(const std::u16string& text, Map map)
{
    const auto high = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    const auto low = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (high(c)) {
            if (i + 1 < text.size() && low(text[i + 1])) {
                out += c;
                out += text[++i];
            }
            continue;
        }
        if (low(c))
            continue;
        if (const char16_t kept = map(c); kept != u'\0')
            out += kept;
    }
    return out;
}
