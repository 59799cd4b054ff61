#include "t2util/DriverLoadedContext.h"

bool DriverLoadedContext::IsSpoolerContext() { return false; }
