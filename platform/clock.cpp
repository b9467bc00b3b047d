/*
 * Gives the machine its date and time from two clocks that share one date arithmetic. RealClock
 * ignores machine time and reads the host's local clock on every call. VirtualClock turns its
 * start date into a count of seconds once, then adds the machine's elapsed nanoseconds to it.
 * DayOfWeek runs a date through both conversions.
 */
#include "platform/clock.hpp"

#include <chrono>
#include <ctime>

namespace pc {
namespace {

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Counts years from March so that the leap day falls at a year's end. Tracing 1970-01-01: y
  // becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 + 135080 − 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilTime CivilFromSeconds(int64_t seconds, int hundredths) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Floors toward minus infinity, so −1 second gives days −1 and rest 86399, which is 23:59:59 on
  // 1969-12-31.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  CivilTime c;
  // Also right for negative days: day −1 gives (−1 + 11) % 7 = 3, a Wednesday.
  c.day_of_week = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.year = static_cast<int>(yoe + era * 400 + (c.month <= 2));
  c.hour = static_cast<int>(rest / 3600);
  c.minute = static_cast<int>(rest / 60 % 60);
  c.second = static_cast<int>(rest % 60);
  c.hundredths = hundredths;
  return c;
}

CivilTime HostLocalNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  CivilTime c;
  c.year = tm.tm_year + 1900;
  c.month = tm.tm_mon + 1;
  c.day = tm.tm_mday;
  c.day_of_week = tm.tm_wday;
  c.hour = tm.tm_hour;
  c.minute = tm.tm_min;
  c.second = tm.tm_sec;
  c.hundredths = static_cast<int>(ms / 10);
  return c;
}

}  // namespace

int DayOfWeek(int year, int month, int day) {
  return CivilFromSeconds(DaysFromCivil(year, month, day) * 86400, 0).day_of_week;
}

RealClock::RealClock() : origin_ns_(SteadyNs()) {}

int64_t RealClock::host_ns() const { return SteadyNs() - origin_ns_; }

// Machine time is ignored, so two calls at the same machine time can differ.
CivilTime RealClock::CivilAt(int64_t) const { return HostLocalNow(); }

VirtualClock::VirtualClock() : VirtualClock(HostLocalNow()) {}

VirtualClock::VirtualClock(const CivilTime& start)
    : start_seconds_(DaysFromCivil(start.year, start.month, start.day) * 86400 + start.hour * 3600 + start.minute * 60 +
                     start.second),
      start_hundredths_(start.hundredths) {}

CivilTime VirtualClock::CivilAt(int64_t machine_ns) const {
  // Counts whole hundredths only. 150,000,000 ns from a start at 95 hundredths gives 110, which is
  // one second more and 10 hundredths.
  const int64_t centis = start_hundredths_ + machine_ns / 10'000'000;
  return CivilFromSeconds(start_seconds_ + centis / 100, static_cast<int>(centis % 100));
}

}  // namespace pc
