// The utility library's diagnostic counters: numbers a process bumps for the diagnostics tools to
// read, such as the number of times the capability cache was written.
#pragma once

#include "platform/WinTypes.h"
#include "t2util/Export.h"

#include <cstdint>

// The counters by number.
inline constexpr int DIAGNOSTIC_COUNTER_CAPABILITY_CACHE_WRITES = 2;

// Adds one to the counter of that number (any number) for the printer's process.
T2UTIL_API void IncrementProcmonDiagnosticCounter(HANDLE printer, int counter);
// The counter's count so far in this process.
T2UTIL_API std::uint64_t GetProcmonDiagnosticCounter(int counter);
