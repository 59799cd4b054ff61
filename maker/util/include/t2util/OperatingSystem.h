// OperatingSystem: questions about the system the program runs on.
#pragma once

#include "t2util/Export.h"

class T2UTIL_API OperatingSystem {
public:
    // True when the user's locale measures in the metric system (GetLocaleInfoW LOCALE_IMEASURE 0).
    static bool IsMetricCountry();
    // True when the user's locale uses the US paper sizes (GetLocaleInfoW LOCALE_IPAPERSIZE
    // DMPAPER_LETTER or DMPAPER_LEGAL).
    static bool UseEnglishPaperSizes();
};
