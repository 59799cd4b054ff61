#include "t2util/Diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

std::mutex countersMutex;
std::map<int, std::uint64_t>& Counters()
{
    static auto* counters = new std::map<int, std::uint64_t>;
    return *counters;
}

std::mutex sinkMutex;
ProcmonDiagnosticSink diagnosticSink = nullptr;
void* diagnosticSinkContext = nullptr;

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

bool ProcmonDiagnosticMessagesEnabled()
{
    {
        std::lock_guard lock(sinkMutex);
        if (diagnosticSink != nullptr)
            return true;
    }
    return std::getenv("RENPS_DIAGNOSTICS") != nullptr;
}

void ProcmonDiagnosticMessage(HANDLE printer, int level, const CXString& text, bool first)
{
    std::lock_guard lock(sinkMutex);
    if (diagnosticSink != nullptr) {
        diagnosticSink(diagnosticSinkContext, printer, level, text, first);
        return;
    }
    if (std::getenv("RENPS_DIAGNOSTICS") != nullptr)
        std::fprintf(stderr, "diagnostics %d%s: %s\n", level, first ? " (first)" : "", text.ToUtf8().c_str());
}

void SetProcmonDiagnosticSink(ProcmonDiagnosticSink sink, void* context)
{
    std::lock_guard lock(sinkMutex);
    diagnosticSink = sink;
    diagnosticSinkContext = context;
}
