#include "t2util/TalvoUtilities.h"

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

CXString TalvoUtilities::ConvertPrinterNameToRegistryKey(const CXString& printerName)
{
    std::u16string key = printerName.str();
    for (char16_t& c : key) {
        if (c == u'\\')
            c = u',';
    }
    return CXString(std::move(key));
}
