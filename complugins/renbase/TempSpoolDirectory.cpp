#include "renbase/TempSpoolDirectory.h"

#include "platform/Files.h"
#include "t2util/CXString.h"
#include "t2util/OperatingSystem.h"

namespace {

constexpr char16_t kSpoolFolder[] = u"Talvo\\TempSpoolDir\\";

}  // namespace

bool GetTempSpoolDirectory(WCHAR* buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return false;
    buffer[0] = u'\0';
    // A temporary path that does not fit leaves nothing to build on: no folder is made.
    const DWORD length = ::GetTempPathW(size, buffer);
    if (length == 0 || length >= size) {
        buffer[0] = u'\0';
        return false;
    }
    // The folder's own part is cut where the buffer ends.
    DWORD end = length;
    for (const char16_t* c = kSpoolFolder; *c != u'\0' && end + 1 < size; ++c)
        buffer[end++] = *c;
    buffer[end] = u'\0';
    return OperatingSystem::CreateDirectoryW(CXString(buffer));
}
