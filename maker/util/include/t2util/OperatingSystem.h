// OperatingSystem: questions about the system the program runs on.
#pragma once

#include "t2util/CXString.h"
#include "t2util/Export.h"

#include <optional>

class T2UTIL_API OperatingSystem {
public:
    // True when the user's locale measures in the metric system (GetLocaleInfoW LOCALE_IMEASURE 0).
    static bool IsMetricCountry();
    // True when the user's locale uses the US paper sizes (GetLocaleInfoW LOCALE_IPAPERSIZE
    // DMPAPER_LETTER or DMPAPER_LEGAL).
    static bool UseEnglishPaperSizes();
    // The file of the process's program (GetModuleFileNameW of the process), as a Windows path
    // with withPath, else its file name alone ("acad.exe"); empty when it cannot be told. An
    // override set with SetNameOfModuleOverride answers first.
    static CXString GetNameOfModule(bool withPath);
    // For tests: the program file the process is to count as (a file name, or a path); nullopt
    // goes back to asking the process.
    static void SetNameOfModuleOverride(std::optional<CXString> name);
    // Whether the process may keep values of the current user: not in the spooler, which serves
    // every user (DriverLoadedContext::IsSpoolerContext).
    static bool IsOkToWriteToHkcu();
    // Whether the system is Windows Vista or later; the stand-in is.
    static bool IsOsVersionVistaOrLater();
};
