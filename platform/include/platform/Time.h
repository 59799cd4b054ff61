// The clock: system time (UTC) and local time, as SYSTEMTIME fields or as a FILETIME count of
// 100-nanosecond intervals since 1601-01-01 00:00 UTC. Local time is the process's time zone (TZ).
// Tests may fix the clock for the whole process with platform::SetSystemTimeOverride.
#pragma once

#include "platform/WinTypes.h"

#include <optional>

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;
static_assert(sizeof(FILETIME) == 8);

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;      // 1 January ... 12 December
    WORD wDayOfWeek;  // 0 Sunday ... 6 Saturday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;
static_assert(sizeof(SYSTEMTIME) == 16);

extern "C" {
WINBASEAPI void GetSystemTime(LPSYSTEMTIME lpSystemTime);
WINBASEAPI void GetLocalTime(LPSYSTEMTIME lpSystemTime);
WINBASEAPI void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
// FALSE with ERROR_INVALID_PARAMETER for a field out of range (years 1601 to 30827; the day must
// exist in its month) or a null pointer; wDayOfWeek is not looked at.
WINBASEAPI BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
// FALSE with ERROR_INVALID_PARAMETER for a time of 0x8000000000000000 or later or a null pointer;
// wDayOfWeek is filled in.
WINBASEAPI BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
}

namespace platform {
// For tests: fixes the clock of the whole process at a FILETIME value (it then stands still);
// nullopt goes back to the real clock.
WINBASEAPI void SetSystemTimeOverride(std::optional<ULONGLONG> fileTime);
// The FILETIME value as one number, and back.
constexpr ULONGLONG FileTimeValue(const FILETIME& time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
constexpr FILETIME MakeFileTime(ULONGLONG value)
{
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}
}  // namespace platform
