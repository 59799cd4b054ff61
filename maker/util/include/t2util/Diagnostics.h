// The utility library's diagnostic counters: numbers a process bumps for the diagnostics tools to
// read, such as the number of times the capability cache was written.
#pragma once

#include "platform/WinTypes.h"
#include "t2util/CXString.h"
#include "t2util/Export.h"

#include <cstdint>

// The counters by number.
inline constexpr int DIAGNOSTIC_COUNTER_CAPABILITY_CACHE_WRITES = 2;

// Adds one to the counter of that number (any number) for the printer's process.
T2UTIL_API void IncrementProcmonDiagnosticCounter(HANDLE printer, int counter);
// The counter's count so far in this process.
T2UTIL_API std::uint64_t GetProcmonDiagnosticCounter(int counter);

// The diagnostic messages of the process-monitoring channel: one line per event for the diagnostics
// tools. They are on while a sink is set (SetProcmonDiagnosticSink) or the environment variable
// RENPS_DIAGNOSTICS is set, which sends them to the standard error stream.
T2UTIL_API bool ProcmonDiagnosticMessagesEnabled();
// Sends the text at the level; first marks the first message of a job.
T2UTIL_API void ProcmonDiagnosticMessage(HANDLE printer, int level, const CXString& text, bool first);
// For tests and tools: where the messages go; null turns the sink off.
using ProcmonDiagnosticSink = void (*)(void* context, HANDLE printer, int level, const CXString& text, bool first);
T2UTIL_API void SetProcmonDiagnosticSink(ProcmonDiagnosticSink sink, void* context);
