// OperatingSystem: questions about the system the program runs on.
#pragma once

#include "platform/WinTypes.h"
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
    // The system's version as major.minor.build ("10.0.19045"); the stand-in is that Windows.
    static CXString GetDisplayableOsVersion();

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

    // True when a file (not a folder) is at the path.
    static bool IsFileExists(const CXString& path);
    // Makes the file read-only and hidden (set), or writable and visible again; true when done.
    static bool SetFileReadonlyHidden(const CXString& path, bool set);
    // Deletes the file; true when it is gone.
    static bool DeleteFileW(const CXString& path);
};
