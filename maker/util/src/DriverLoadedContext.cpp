#include "t2util/DriverLoadedContext.h"

#include "platform/Kernel.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// -1 no override, else 0 or 1.
std::atomic<int> spoolerOverride{-1};

bool IsSpoolerProgram()
{
    WCHAR path[1024] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    if (length == 0 || length >= std::size(path))
        return false;
    const WCHAR* name = path;
    for (const WCHAR* c = path; *c != u'\0'; ++c)
        if (*c == u'\\' || *c == u'/')
            name = c + 1;
    return _wcsicmp(name, u"spoolsv.exe") == 0;
}

}  // namespace

bool DriverLoadedContext::IsSpoolerContext()
{
    if (const int fixed = spoolerOverride.load(); fixed >= 0)
        return fixed == 1;
    if (const char* variable = std::getenv("RENPS_SPOOLER_CONTEXT");
        variable != nullptr && std::strcmp(variable, "1") == 0)
        return true;
    return IsSpoolerProgram();
}

bool DriverLoadedContext::IsApplicationOrSplWow64Context()
{
    return !IsSpoolerContext();
}

void DriverLoadedContext::SetSpoolerContextOverride(std::optional<bool> spooler)
{
    spoolerOverride.store(spooler ? (*spooler ? 1 : 0) : -1);
}
