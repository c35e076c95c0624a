// A host without a terminal, for tests and tools: keys from a list, a clock
// fixed at one time of day, and a hand-over that only records where it
// would have gone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/clock_random.h"
#include "console/keyboard.h"
#include "console/program_control.h"

namespace headless {

// The time of day every run without a real clock reads unless told another:
// noon, as clock ticks.
inline const std::uint32_t kNoonTicks = console::ticks_at(12 * 3600.0);

// Hands out a fixed list of keys, one per wait. Before each wait it calls
// on_wait (if set), so a caller can look at the screen the wait shows.
// When the list is used up, no key can come any more.
class ScriptedKeys : public console::KeySource {
 public:
  explicit ScriptedKeys(std::vector<std::uint8_t> keys = {}) : keys_(std::move(keys)) {}
  bool wait_for_keys(std::vector<std::uint8_t>& keys) override;

  std::function<void()> on_wait;
  int waits() const { return waits_; }
  // Every remaining key arrives at the next wait, as if typed ahead.
  bool typed_ahead = false;

 private:
  std::vector<std::uint8_t> keys_;
  std::size_t next_ = 0;
  int waits_ = 0;
};

class FixedClock : public console::Clock {
 public:
  explicit FixedClock(std::uint32_t at_ticks = kNoonTicks) : ticks(at_ticks) {}
  std::uint32_t ticks_since_midnight() override { return ticks; }
  std::uint32_t ticks;
};

// A loader for headless runs: a missing file is error 53 as on the real
// system; otherwise it records the path and throws console::HandedOver.
class RecordingLoader : public console::ModuleLoader {
 public:
  // present_files: the names that exist; empty means none does.
  explicit RecordingLoader(std::vector<std::string> present_files = {}) : present_(std::move(present_files)) {}
  void hand_over(const std::string& path, const console::HandOverState& state) override;

 private:
  std::vector<std::string> present_;
};

}  // namespace headless
