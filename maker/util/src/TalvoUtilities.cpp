#include "t2util/TalvoUtilities.h"

#include <string>

namespace {

bool IsUnsafe(char16_t c)
{
    switch (c) {
        case u'\\':
        case u'/':
        case u':':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
            return true;
        default:
            return c < 0x20 || c == 0x7F;
    }
}

}  // namespace

CXString TalvoUtilities::GetPrinterPortNameCompatibleWithRegistryAndFiles(const CXString& port, bool lowerCase)
{
    std::u16string safe;
    const std::u16string& text = port.str();
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == u'.' && i + 1 < text.size() && text[i + 1] == u'.') {
            while (i < text.size() && text[i] == u'.')
                ++i;
            safe += u'_';
            continue;
        }
        safe += IsUnsafe(text[i]) ? u'_' : text[i];
        ++i;
    }
    while (!safe.empty() && (safe.back() == u'.' || safe.back() == u' '))
        safe.pop_back();
    CXString name(safe.empty() ? std::u16string(u"_") : safe);
    if (lowerCase)
        name.MakeLower();
    return name;
}

CXString TalvoUtilities::GetUniqueMutexName(const CXString& printerName, const CXString& purpose)
{
    CXString name = CXString(u"Global\\Talvo_") + purpose + CXString(u"_");
    for (const char16_t c : printerName.str()) {
        if (c == u'%')
            name += CXString(u"%25");
        else if (c == u'\\')
            name += CXString(u"%5C");
        else
            name += c;
    }
    return name;
}

CXString TalvoUtilities::GetLanFaxPreferencesKey()
{
    return CXString(u"LanFax");
}

CXString TalvoUtilities::ConvertPrinterNameToRegistryKey(const CXString& printerName)
{
    std::u16string key = printerName.str();
    for (char16_t& c : key) {
        if (c == u'\\')
            c = u',';
    }
    return CXString(std::move(key));
}
