/*
 * Converts clock ticks to seconds and back, and steps a 32-bit linear congruential generator whose
 * top 31 bits become the result.
 */
#include "console/clock_random.h"

#include <cmath>

#include "console/compat.h"

namespace console {

double timer_seconds(Clock& clock) { return clock.ticks_since_midnight() * kSecondsPerTick; }

std::uint32_t ticks_at(double seconds_since_midnight) {
  const double ticks = std::floor(seconds_since_midnight / kSecondsPerTick);
  // Negative times give tick 0, and the modulo wraps times past a day; 1 s gives floor(18.2) = 18
  // ticks.
  if (ticks <= 0) return 0;
  return static_cast<std::uint32_t>(ticks) % kTicksPerDay;
}

void Random::randomize(double seed) { state_ = console::bit_cast<std::uint32_t>(static_cast<float>(seed)); }

double Random::rnd() {
  state_ = state_ * kMultiplier + 1u;  // mod 2^32
  // Dividing the top 31 bits by 2^31 keeps the result below 1.
  return static_cast<double>(state_ >> 1) / 2147483648.0;
}

double floor_int(double x) { return std::floor(x); }

}  // namespace console
