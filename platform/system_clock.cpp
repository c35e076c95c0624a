/*
 * Clock ticks since local midnight: the real-time clock's local hours, minutes and seconds plus
 * its nanosecond fraction, turned into ticks by console::ticks_at.
 */
#include "platform/system_clock.h"

#include <ctime>

namespace platform {

std::uint32_t SystemClock::ticks_since_midnight() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(now.tv_nsec) / 1e9;
  return console::ticks_at(seconds);
}

}  // namespace platform
