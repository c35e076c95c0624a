// The time of day in clock ticks, and the random number generator.
#pragma once

#include <cstdint>

namespace console {

// One tick is 65536 / 1193180 s; the count runs 0 … 1573039 from midnight.
inline constexpr double kSecondsPerTick = 0.05492549321979919;
inline constexpr std::uint32_t kTicksPerDay = 1573040;

class Clock {
 public:
  virtual ~Clock() = default;
  // Whole ticks since midnight, read in one piece.
  virtual std::uint32_t ticks_since_midnight() = 0;
};

// The time of day in seconds, in whole ticks.
double timer_seconds(Clock& clock);

// The ticks at a time of day given in seconds since midnight.
std::uint32_t ticks_at(double seconds_since_midnight);

class Random {
 public:
  static constexpr std::uint32_t kStartState = 0xFFFFFFFF;
  static constexpr std::uint32_t kMultiplier = 134775813;  // 0x08088405

  // S becomes the bit pattern of the seed rounded to single precision.
  void randomize(double seed);
  // The next value, a multiple of 2^-31 in [0, 1).
  double rnd();
  void reset() { state_ = kStartState; }
  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_ = kStartState;
};

// The largest whole number not greater than x.
double floor_int(double x);

}  // namespace console
