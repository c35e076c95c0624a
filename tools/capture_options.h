// The command line of drevakosh-capture.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/arguments.h"
#include "tools/screen_capture.h"

namespace tools {

enum class CaptureFormat {
  kPng,
  kText,
  kAnsi,
  kGif,   // the whole run, animated
  kCast,  // the whole run, as the terminal program writes it
};

// Whether the format records the whole run rather than one screen.
inline bool is_recording(CaptureFormat format) { return format == CaptureFormat::kGif || format == CaptureFormat::kCast; }

enum class WaitChoice {
  kNumber,  // the screen at one key wait
  kAll,     // every wait, and the end
  kEnd,     // the end of the run
};

struct CaptureOptions {
  std::vector<std::uint8_t> keys;
  std::uint32_t ticks = 0;
  WaitChoice wait = WaitChoice::kEnd;
  int wait_number = 0;  // for kNumber, 1-based
  CaptureFormat format = CaptureFormat::kPng;
  BlinkPhase blink = BlinkPhase::kVisible;
  std::string output;
  std::string font_path;
  double pause_seconds = 2.0;  // each screen's time in a recording
  bool help = false;
  bool version = false;
};

// Reads the arguments (without the program name); a bad one throws
// command_line::UsageError. --format, when not given, follows the extension
// of -o in any case: .png PNG, .txt text, .ans or .ansi ANSI, .gif GIF,
// .cast asciicast; PNG for a name without one and for standard output; any
// other extension is a usage error.
CaptureOptions parse_capture_options(std::span<const std::string> args);

// "HH:MM:SS.ss", "HH:MM:SS" or "HH:MM" as seconds since midnight.
double parse_time_of_day(std::string_view text);

// The --help text.
std::string capture_help();

// The file name of one screen in the folder of --wait all: wait-001.png …,
// and end.png for the end.
std::string wait_file_name(int wait, CaptureFormat format);
std::string end_file_name(CaptureFormat format);

}  // namespace tools
