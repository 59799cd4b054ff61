// UtcTime: a moment in UTC, to the millisecond, on the process's clock (platform GetSystemTime,
// which tests can fix), converted to the process's time zone (TZ) on request.
#pragma once

#include "t2util/AttributeBytesDateTime.h"
#include "t2util/Export.h"

#include <cstdint>

class T2UTIL_API UtcTime {
public:
    // The local calendar fields of a moment.
    struct LocalTime {
        int year;
        int month;  // 1-12
        int day;
        int hour;
        int minute;
        int second;
    };

    // The moment a date-time attribute holds (it is in UTC).
    explicit UtcTime(const AttributeBytesDateTime& time);
    // The clock's current moment.
    static UtcTime Now();

    // Moves the moment by whole days so that it lies in the day that follows the clock's current
    // moment: from now (included) to 24 hours later (excluded). The time of day stays.
    void EnsureTimeIsWithinOneDayAfterCurrentTime();
    // The moment as a date-time attribute holds it; outside years 1 to 9999 ExceptionInvalidArgument.
    AttributeBytesDateTime GetAsDateTime() const;
    // The moment in the process's time zone.
    LocalTime GetTimeInCurrentTimeZone() const;

    // Milliseconds since 1970-01-01 00:00 UTC.
    std::int64_t GetMilliseconds() const { return milliseconds_; }

private:
    explicit UtcTime(std::int64_t milliseconds) : milliseconds_(milliseconds) {}

    std::int64_t milliseconds_;
};
