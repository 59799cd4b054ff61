// OperatingSystem: questions about the system the program runs on.
#pragma once

#include "platform/WinTypes.h"
#include "t2util/CXString.h"
#include "t2util/Export.h"

class T2UTIL_API OperatingSystem {
public:
    // True when the user's locale measures in the metric system (GetLocaleInfoW LOCALE_IMEASURE 0).
    static bool IsMetricCountry();
    // True when the user's locale uses the US paper sizes (GetLocaleInfoW LOCALE_IPAPERSIZE
    // DMPAPER_LETTER or DMPAPER_LEGAL).
    static bool UseEnglishPaperSizes();

    // The temporary folder (the platform's GetTempPathW), ending in '\'; empty when the platform
    // cannot answer.
    static CXString GetTempPathW();
    // Makes the folder and every missing folder above it (both separators are taken); true when the
    // folder exists afterwards, made now or before.
    static bool CreateDirectoryW(const CXString& path);
    // A temporary file name in the temporary folder (the platform's GetTempFileNameW with the prefix
    // and the number): with unique 0 the file is created empty and exclusively, so the name is new
    // to every caller in any process. Empty when no name can be made.
    static CXString GetTempFileNameW(const CXString& prefix, UINT unique);
};
