// DriverLoadedContext: in which process the driver's code runs, the spooler's or an application's.
#pragma once

#include "t2util/Export.h"

#include <optional>

class T2UTIL_API DriverLoadedContext {
public:
    DriverLoadedContext() = default;

    // True when the process is the spooler: its program is "spoolsv.exe" (compared without regard
    // to case), or the environment variable RENPS_SPOOLER_CONTEXT is "1" (so that a host program can
    // play the spooler). An override set with SetSpoolerContextOverride answers first.
    static bool IsSpoolerContext();
    // True when the code runs in the printing application or its 32-bit print host (splwow64), that
    // is, not in the spooler: always the opposite of IsSpoolerContext, its override included.
    static bool IsApplicationOrSplWow64Context();

    // For tests: fixes the answer of IsSpoolerContext for the whole process; nullopt goes back to
    // asking the process.
    static void SetSpoolerContextOverride(std::optional<bool> spooler);
};
