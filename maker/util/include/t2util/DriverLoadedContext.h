// DriverLoadedContext: in which process the driver's code runs, the spooler's or an application's.
#pragma once

#include "t2util/Export.h"

class T2UTIL_API DriverLoadedContext {
public:
    DriverLoadedContext() = default;

    // True when the process is the spooler.
    static bool IsSpoolerContext();
};
