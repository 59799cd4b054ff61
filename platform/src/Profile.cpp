#include "platform/Profile.h"

#include "platform/Kernel.h"
#include "platform/Utf16.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace {

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool SameNameNoCase(std::u16string_view a, std::u16string_view b)
{
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// The section's lines, each followed by a NUL; empty when the file or the section is missing.
std::u16string SectionLines(LPCWSTR appName, LPCWSTR fileName)
{
    std::ifstream file(platform::PosixPath(platform::ToUtf8(fileName)), std::ios::binary);
    if (!file)
        return std::u16string();
    const std::u16string wanted = appName;
    std::u16string lines;
    bool inSection = false;
    std::string line;
    while (std::getline(file, line)) {
        const std::string text = Trimmed(line);
        if (text.empty() || text[0] == ';')
            continue;
        if (text[0] == '[') {
            const auto close = text.find(']');
            inSection = close != std::string::npos &&
                        SameNameNoCase(platform::ToUtf16(Trimmed(text.substr(1, close - 1))), wanted);
            continue;
        }
        if (inSection) {
            lines += platform::ToUtf16(text);
            lines += u'\0';
        }
    }
    return lines;
}

}  // namespace

DWORD GetPrivateProfileSectionW(LPCWSTR appName, LPWSTR returnedString, DWORD size, LPCWSTR fileName)
{
    if (returnedString == nullptr || size == 0)
        return 0;
    if (appName == nullptr || fileName == nullptr) {
        returnedString[0] = u'\0';
        if (size > 1)
            returnedString[1] = u'\0';
        return 0;
    }
    const std::u16string lines = SectionLines(appName, fileName);
    if (lines.empty()) {
        returnedString[0] = u'\0';
        if (size > 1)
            returnedString[1] = u'\0';
        return 0;
    }
    if (lines.size() + 1 <= size) {
        std::copy(lines.begin(), lines.end(), returnedString);
        returnedString[lines.size()] = u'\0';
        return static_cast<DWORD>(lines.size());
    }
    // Too small: what fits, closed by two NULs, and the answer Windows gives for a cut section.
    if (size < 2) {
        returnedString[0] = u'\0';
        return 0;
    }
    std::copy(lines.begin(), lines.begin() + (size - 2), returnedString);
    returnedString[size - 2] = u'\0';
    returnedString[size - 1] = u'\0';
    return size - 2;
}
