// What a program module hands to the module it starts: the console as it
// stands, the keyboard's state and unused keys, and how the terminal was
// before the first module took it over, so that the last one can put it
// back.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"

namespace platform {

// The descriptor number through which the state is passed (an inherited,
// unlinked memory file).
inline constexpr int kHandOffDescriptor = 3;
// Environment variable naming that descriptor, set only for the started module.
inline constexpr const char* kHandOffEnvironment = "DREVAKOSH_HANDOFF_FD";

struct HandOff {
  console::Console console;
  console::KeyboardFlags flags;
  std::vector<std::uint8_t> queued_keys;     // decoded, lock state applied, oldest first
  std::vector<std::uint8_t> unread_bytes;    // read from the terminal, not yet decoded
  termios original_settings{};               // the terminal before the first take-over
  bool have_original_settings = false;
  std::string original_background;          // reply to the background query, or empty
};

}  // namespace platform
