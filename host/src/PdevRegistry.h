// The PDEVs of the live device contexts, found by their DEVOBJ: what the core's DDI functions and
// its spool-buffer writer are handed back by the plug-in.
#pragma once

#include "platform/Ddi.h"

namespace host {

class CorePdev;

// The core PDEV whose DEVOBJ this is; null for any other pointer.
CorePdev* FindCorePdev(const DEVOBJ* devobj);
// For DrvWriteSpoolBuf: true when the DEVOBJ is a core PDEV's, whose device then took the bytes
// (answer and written say how); false for any other DEVOBJ.
bool WriteToDevicePdev(const DEVOBJ* devobj, const void* bytes, DWORD size, DWORD* written, HRESULT& answer);

}  // namespace host
