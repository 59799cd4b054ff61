#include "t2util/UtcTime.h"

#include "t2util/TalvoException.h"

#include "platform/Time.h"

#include <ctime>

namespace {

constexpr std::int64_t kMillisecondsPerDay = 86400000;
// FILETIME counts 100-nanosecond intervals from 1601-01-01; the Unix epoch lies this many after it.
constexpr std::int64_t kEpochInFileTimeMilliseconds = 11644473600000;

// Days from 1970-01-01 to the date, in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

std::int64_t FloorDivide(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// The date of a day count from 1970-01-01, the inverse of DaysFromCivil.
void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

AttributeBytesDateTime UtcTime::GetAsDateTime() const
{
    const std::int64_t days = FloorDivide(milliseconds_, kMillisecondsPerDay);
    const std::int64_t rest = milliseconds_ - days * kMillisecondsPerDay;
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days, year, month, day);
    if (year < 1 || year > 9999)
        T2_THROW(InvalidArgument, u"UtcTime::GetAsDateTime", u"the moment %lld ms lies outside years 1 to 9999",
                 static_cast<long long>(milliseconds_));
    const auto part = [rest](std::int64_t unit, std::int64_t modulo) { return static_cast<int>(rest / unit % modulo); };
    return AttributeBytesDateTime(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                                  part(3600000, 24), part(60000, 60), part(1000, 60), part(1, 1000));
}

UtcTime::UtcTime(const AttributeBytesDateTime& time)
    : milliseconds_(
          DaysFromCivil(time.GetYear(), static_cast<unsigned>(time.GetMonth()), static_cast<unsigned>(time.GetDay())) *
              kMillisecondsPerDay +
          ((time.GetHour() * 60 + time.GetMinute()) * 60 + time.GetSecond()) * 1000LL + time.GetMillisecond())
{
}

UtcTime UtcTime::Now()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return UtcTime(static_cast<std::int64_t>(platform::FileTimeValue(now) / 10000) - kEpochInFileTimeMilliseconds);
}

void UtcTime::EnsureTimeIsWithinOneDayAfterCurrentTime()
{
    const std::int64_t now = Now().milliseconds_;
    // The whole days from now to the moment, rounded down, taken off: what is left lies in [0, 1 day).
    milliseconds_ -= FloorDivide(milliseconds_ - now, kMillisecondsPerDay) * kMillisecondsPerDay;
}

UtcTime::LocalTime UtcTime::GetTimeInCurrentTimeZone() const
{
    const std::time_t seconds = static_cast<std::time_t>(FloorDivide(milliseconds_, 1000));
    std::tm local{};
    tzset();  // localtime_r reads TZ only once otherwise
    if (localtime_r(&seconds, &local) == nullptr)
        T2_THROW(InvalidArgument, u"UtcTime::GetTimeInCurrentTimeZone", u"the moment %lld ms lies outside the calendar",
                 static_cast<long long>(milliseconds_));
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}
