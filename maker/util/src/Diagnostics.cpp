#include "t2util/Diagnostics.h"

#include <map>
#include <mutex>

namespace {

std::mutex countersMutex;
std::map<int, std::uint64_t>& Counters()
{
    static auto* counters = new std::map<int, std::uint64_t>;
    return *counters;
}

}  // namespace

void IncrementProcmonDiagnosticCounter(HANDLE, int counter)
{
    std::lock_guard lock(countersMutex);
    ++Counters()[counter];
}

std::uint64_t GetProcmonDiagnosticCounter(int counter)
{
    std::lock_guard lock(countersMutex);
    const auto found = Counters().find(counter);
    return found != Counters().end() ? found->second : 0;
}
