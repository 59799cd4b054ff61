#include "platform/Time.h"

#include "platform/Kernel.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <ctime>

namespace {

static_assert(offsetof(FILETIME, dwHighDateTime) == 4);
static_assert(offsetof(SYSTEMTIME, wDayOfWeek) == 4);
static_assert(offsetof(SYSTEMTIME, wDay) == 6);
static_assert(offsetof(SYSTEMTIME, wMilliseconds) == 14);

constexpr ULONGLONG kTicksPerSecond = 10'000'000;
constexpr ULONGLONG kTicksPerMillisecond = 10'000;
constexpr ULONGLONG kSecondsPerDay = 86'400;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr ULONGLONG kUnixEpochSeconds = 11'644'473'600;
constexpr ULONGLONG kLargestFileTime = 0x7FFFFFFFFFFFFFFFull;

// The fixed clock, or kNoOverride (no valid time); one word so that a read never sees half a value.
constexpr ULONGLONG kNoOverride = ~0ull;
std::atomic<ULONGLONG> overrideTicks{kNoOverride};

constexpr std::chrono::sys_days kEpoch1601 = std::chrono::sys_days{std::chrono::year{1601} / 1 / 1};

ULONGLONG NowTicks()
{
    const ULONGLONG fixed = overrideTicks.load(std::memory_order_relaxed);
    if (fixed != kNoOverride)
        return fixed;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<ULONGLONG>(now.tv_sec) + kUnixEpochSeconds) * kTicksPerSecond +
           static_cast<ULONGLONG>(now.tv_nsec) / 100;
}

SYSTEMTIME FromTicks(ULONGLONG ticks)
{
    using namespace std::chrono;
    const ULONGLONG seconds = ticks / kTicksPerSecond;
    const ULONGLONG inDay = seconds % kSecondsPerDay;
    const sys_days day = kEpoch1601 + days{static_cast<int>(seconds / kSecondsPerDay)};
    const year_month_day date{day};
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(static_cast<int>(date.year()));
    time.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    time.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    time.wDayOfWeek = static_cast<WORD>(weekday{day}.c_encoding());
    time.wHour = static_cast<WORD>(inDay / 3600);
    time.wMinute = static_cast<WORD>(inDay / 60 % 60);
    time.wSecond = static_cast<WORD>(inDay % 60);
    time.wMilliseconds = static_cast<WORD>(ticks / kTicksPerMillisecond % 1000);
    return time;
}

}  // namespace

extern "C" {

void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime)
{
    if (lpSystemTimeAsFileTime != nullptr)
        *lpSystemTimeAsFileTime = platform::MakeFileTime(NowTicks());
}

void GetSystemTime(LPSYSTEMTIME lpSystemTime)
{
    if (lpSystemTime != nullptr)
        *lpSystemTime = FromTicks(NowTicks());
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime)
{
    if (lpSystemTime == nullptr)
        return;
    const ULONGLONG ticks = NowTicks();
    const auto unixSeconds = static_cast<time_t>(static_cast<long long>(ticks / kTicksPerSecond) -
                                                 static_cast<long long>(kUnixEpochSeconds));
    tm local{};
    tzset();  // localtime_r reads TZ only once otherwise
    if (localtime_r(&unixSeconds, &local) == nullptr) {
        *lpSystemTime = FromTicks(ticks);  // a time the C library cannot place: UTC is the best answer
        return;
    }
    lpSystemTime->wYear = static_cast<WORD>(local.tm_year + 1900);
    lpSystemTime->wMonth = static_cast<WORD>(local.tm_mon + 1);
    lpSystemTime->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    lpSystemTime->wDay = static_cast<WORD>(local.tm_mday);
    lpSystemTime->wHour = static_cast<WORD>(local.tm_hour);
    lpSystemTime->wMinute = static_cast<WORD>(local.tm_min);
    // A leap second (60) is shown as the last second of its minute.
    lpSystemTime->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
    lpSystemTime->wMilliseconds = static_cast<WORD>(ticks / kTicksPerMillisecond % 1000);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime)
{
    using namespace std::chrono;
    if (lpSystemTime == nullptr || lpFileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SYSTEMTIME& t = *lpSystemTime;
    const year_month_day date{year{t.wYear}, month{t.wMonth}, day{t.wDay}};
    if (t.wYear < 1601 || t.wYear > 30827 || !date.ok() || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
        t.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto dayCount = static_cast<ULONGLONG>((sys_days{date} - kEpoch1601).count());
    const ULONGLONG seconds = dayCount * kSecondsPerDay + t.wHour * 3600ull + t.wMinute * 60ull + t.wSecond;
    *lpFileTime = platform::MakeFileTime(seconds * kTicksPerSecond + t.wMilliseconds * kTicksPerMillisecond);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime)
{
    if (lpFileTime == nullptr || lpSystemTime == nullptr || platform::FileTimeValue(*lpFileTime) > kLargestFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpSystemTime = FromTicks(platform::FileTimeValue(*lpFileTime));
    return TRUE;
}

}  // extern "C"

namespace platform {

void SetSystemTimeOverride(std::optional<ULONGLONG> fileTime)
{
    overrideTicks.store(fileTime ? *fileTime : kNoOverride);
}

}  // namespace platform
