// Logger: trace files of the driver, switched on per category. A category is on when the REG_DWORD
// value of its name under HKEY_LOCAL_MACHINE\Software\Talvo\PrinterDriver\Logging is not 0 (for
// example "LDAP" = 1); nothing else switches it on. The files lie in the log folder
// "<state folder>/logs" (State.h), readable by their owner only, and grow by appending: every
// OpenFile adds its header line, then the messages follow. Text is written as UTF-8. Nothing here
// logs anything on its own; callers never pass secrets.
#pragma once

#include "platform/WinTypes.h"
#include "t2util/CXString.h"
#include "t2util/Export.h"

class T2UTIL_API Logger {
public:
    Logger() = default;
    // Closes the file.
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Whether the category is switched on (see above); false when the registry cannot tell.
    static bool IsLoggingEnabledW(const CXString& category);

    // Opens the log file of that name (a plain file name such as "LDAPTraceLog.txt": no folder, no
    // "..") for appending, creating it when missing, and writes the header followed by CR LF. flags
    // is 0 (no flag is defined). False, with no file open, when the name is not a plain name or the
    // file cannot be opened; a file already open is closed first.
    bool OpenFile(const CXString& fileName, const CXString& header, DWORD flags);
    bool IsOpen() const { return descriptor_ >= 0; }
    // Writes the message as given (it carries its own CR LF), in one write so that the lines of
    // several processes do not mix; does nothing unless a file is open.
    void LogMessage(const CXString& message);
    void Close();

private:
    int descriptor_ = -1;
};
