/*
 * Turns the wall clock into clock ticks: hours, minutes and seconds of local time plus the
 * sub-second remainder become seconds past midnight for console::ticks_at.
 */
#include "host/system_clock.h"

#include <chrono>
#include <ctime>

namespace host {

std::uint32_t SystemClock::ticks_since_midnight() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto fraction = now - std::chrono::system_clock::from_time_t(seconds);
  tm local{};
  localtime_r(&seconds, &local);
  // Uses local calendar time, so the count follows the local zone and its changes.
  const double since_midnight = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                                std::chrono::duration<double>(fraction).count();
  return console::ticks_at(since_midnight);
}

}  // namespace host
