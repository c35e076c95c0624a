// The real time of day as clock ticks since local midnight.
#pragma once

#include "console/clock_random.h"

namespace host {

class SystemClock : public console::Clock {
 public:
  std::uint32_t ticks_since_midnight() override;
};

}  // namespace host
