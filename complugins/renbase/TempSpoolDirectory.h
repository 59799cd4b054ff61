// The folder of the temporary spool files of diverted jobs: "Talvo\TempSpoolDir\" in the
// temporary path.
#pragma once

#include "platform/WinTypes.h"

// Writes the folder into the buffer of size characters (cut when it does not fit) and creates it;
// true when the folder exists afterwards.
bool GetTempSpoolDirectory(WCHAR* buffer, DWORD size);
