// The plug-in's way into the data-model library: the call through its delay-import table, as the library's
// import library provides it. The first call loads the library (through the module's delay-load
// hook) and may raise ExceptionDelayLoadDllLoadFailure when it is found nowhere.
#pragma once

#include "t2core/DataModelLibrary.h"

namespace DelayImports {
// The library's service object, its interface version checked (ExceptionInternalError otherwise).
IDataModelLibrary& DataModelLibrary();
}  // namespace DelayImports
