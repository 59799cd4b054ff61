#include "renbase/TempSpoolDirectory.h"

bool GetTempSpoolDirectory(WCHAR* buffer, DWORD size)
{
    // The temporary path and the folder's creation join here.
    if (buffer != nullptr && size > 0)
        buffer[0] = u'\0';
    return false;
}
