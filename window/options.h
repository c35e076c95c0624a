// The command line of drevakosh-window.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_line/arguments.h"

namespace window {

struct WindowOptions {
  int scale = 0;            // whole-number scale; 0: the largest that fits the desktop
  bool fullscreen = false;  // start on the whole screen
  bool aspect = false;      // the text area on a 4:3 shape
  bool exit_on_end = false; // close as soon as a started game module ends
  bool speak = false;       // say the screen's words at each key wait (speech-dispatcher)
  std::vector<std::uint8_t> keys;  // played at start, as the program reads them
  bool help = false;
  bool version = false;
};

// The largest --scale taken.
inline constexpr int kMaxScale = 16;


// Reads the arguments (without the program name); a bad one throws
// command_line::UsageError.
WindowOptions parse_window_options(std::span<const std::string> args);

// The --help text: the options and the keys.
std::string window_help();

}  // namespace window
