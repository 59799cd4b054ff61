// The plug-in's way into the communications library: the call through its delay-import table, as the library's
// import library provides it. The first call loads the library (through the module's delay-load
// hook) and may raise ExceptionDelayLoadDllLoadFailure when it is found nowhere.
#pragma once

#include "t2coms/CommunicationsLibrary.h"

namespace DelayImports {
// The library's service object, its interface version checked (ExceptionInternalError otherwise).
ICommunicationsLibrary& CommunicationsLibrary();
}  // namespace DelayImports
