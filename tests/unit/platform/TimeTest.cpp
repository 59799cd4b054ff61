#include "PlatformTestSupport.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using namespace platform_test;

// Fixes the clock for a scope.
class FixedClock {
public:
    explicit FixedClock(ULONGLONG fileTime) { platform::SetSystemTimeOverride(fileTime); }
    ~FixedClock() { platform::SetSystemTimeOverride(std::nullopt); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0, WORD ms = 0)
{
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    time.wMilliseconds = ms;
    return time;
}

TEST(PlatformTime, ConvertsBetweenFieldsAndFileTimes)
{
    struct Case {
        const char* name;
        SYSTEMTIME time;
        ULONGLONG fileTime;
        WORD dayOfWeek;
    };
    const Case cases[] = {
        {"the epoch", Time(1601, 1, 1), 0, 1},
        {"1970", Time(1970, 1, 1), 116444736000000000ull, 4},
        {"a leap day", Time(2024, 2, 29, 12, 34, 56, 789), 133536836967890000ull, 4},
        {"the last millisecond of 9999", Time(9999, 12, 31, 23, 59, 59, 999), 2650467743999990000ull, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FILETIME fileTime{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &fileTime));
        EXPECT_EQ(platform::FileTimeValue(fileTime), c.fileTime);
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&fileTime, &back));
        EXPECT_EQ(back.wYear, c.time.wYear);
        EXPECT_EQ(back.wMonth, c.time.wMonth);
        EXPECT_EQ(back.wDay, c.time.wDay);
        EXPECT_EQ(back.wHour, c.time.wHour);
        EXPECT_EQ(back.wMinute, c.time.wMinute);
        EXPECT_EQ(back.wSecond, c.time.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.time.wMilliseconds);
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
    }
}

TEST(PlatformTime, RefusesFieldsOutOfRange)
{
    const SYSTEMTIME wrong[] = {Time(2023, 2, 29), Time(2024, 13, 1), Time(2024, 0, 1), Time(1600, 12, 31),
                                Time(2024, 1, 1, 24), Time(2024, 1, 1, 0, 60), Time(2024, 1, 1, 0, 0, 60),
                                Time(2024, 1, 1, 0, 0, 0, 1000), Time(2024, 4, 31)};
    for (const SYSTEMTIME& time : wrong) {
        FILETIME fileTime{7, 7};
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(SystemTimeToFileTime(&time, &fileTime));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    const FILETIME tooLate = platform::MakeFileTime(0x8000000000000000ull);
    SYSTEMTIME time{};
    EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &time));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(PlatformTime, TestsCanFixTheClock)
{
    {
        FixedClock fixed(133536836967890000ull);
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        EXPECT_EQ(platform::FileTimeValue(now), 133536836967890000ull);
        SYSTEMTIME utc{};
        GetSystemTime(&utc);
        EXPECT_EQ(utc.wYear, 2024);
        EXPECT_EQ(utc.wHour, 12);
        EXPECT_EQ(utc.wMilliseconds, 789);

        // Local time follows the process's time zone.
        ScopedEnvironment zone("TZ", std::string("EST5"));
        SYSTEMTIME local{};
        GetLocalTime(&local);
        EXPECT_EQ(local.wDay, 29);
        EXPECT_EQ(local.wHour, 7);
        EXPECT_EQ(local.wMinute, 34);
        EXPECT_EQ(local.wMilliseconds, 789);
    }
    tzset();
    // The real clock again: close to the C library's.
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto seconds = static_cast<long long>(platform::FileTimeValue(now) / 10'000'000ull) - 11'644'473'600ll;
    EXPECT_LE(std::llabs(seconds - static_cast<long long>(std::time(nullptr))), 5);
}

}  // namespace
