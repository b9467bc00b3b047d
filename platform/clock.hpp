// Where the machine's time comes from: the host's clock for interactive
// front-ends, or a virtual clock that only moves when the machine waits, so
// that scripted runs are fast and repeatable.
#pragma once

#include <cstdint>

namespace pc {

// A calendar date and time of day as DOS reports them.
struct CivilTime {
  int year = 1994, month = 1, day = 1;
  int day_of_week = 6;  // 0 = Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // A real clock runs on its own; a virtual one is moved by the machine.
  virtual bool is_real() const = 0;
  // Host time in nanoseconds since the clock was made (real clocks).
  virtual int64_t host_ns() const = 0;
  // The date and time of day at machine time `machine_ns`.
  virtual CivilTime CivilAt(int64_t machine_ns) const = 0;
};

// The host's monotonic clock and its local date and time.
class RealClock final : public Clock {
 public:
  RealClock();
  bool is_real() const override { return true; }
  int64_t host_ns() const override;
  CivilTime CivilAt(int64_t machine_ns) const override;

 private:
  int64_t origin_ns_;
};

// Time that passes only as the machine says; the calendar starts at a given
// local date and time.
class VirtualClock final : public Clock {
 public:
  VirtualClock();  // starts at the host's current local date and time
  explicit VirtualClock(const CivilTime& start);
  bool is_real() const override { return false; }
  int64_t host_ns() const override { return 0; }
  CivilTime CivilAt(int64_t machine_ns) const override;

 private:
  int64_t start_seconds_;  // the start as seconds of a UTC-like calendar
  int start_hundredths_ = 0;
};

// Day of the week (0 = Sunday) of a proleptic Gregorian date.
int DayOfWeek(int year, int month, int day);

}  // namespace pc
