// What a program module hands to the module it starts: the console as it
// stands, the keyboard's state and unused keys, and how the terminal was
// before the first module took it over, so that the last one can put it
// back.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"

namespace host {

// The descriptor number through which the state is passed (an inherited,
// unlinked memory file).
inline constexpr int kHandOverDescriptor = 3;
// Environment variable naming that descriptor, set only for the started module.
inline constexpr const char* kHandOverEnvironment = "DREVAKOSH_HANDOFF_FD";
// The started module's data (the part of the module file after its code)
// comes the same way: an unlinked memory file on this descriptor, named by
// this variable, read from offset 0 to its end.
inline constexpr int kModuleDataDescriptor = 4;
inline constexpr const char* kModuleDataEnvironment = "DREVAKOSH_MODULE_DATA_FD";

// The most keys typed ahead that a hand-over carries: the queued keys and
// the unread bytes together. Beyond it the newest are dropped, as a full
// keyboard buffer takes no more; the reader takes every state within it.
inline constexpr std::size_t kMaxHandOverKeys = std::size_t{1} << 20;
// The longest background reply handed on; a longer one is no colour and is
// left out.
inline constexpr std::size_t kMaxHandOverBackgroundBytes = 4096;

struct HandOverRecord {
  console::Console console;
  console::KeyboardFlags flags;
  std::vector<std::uint8_t> queued_keys;     // decoded, lock state applied, oldest first
  std::vector<std::uint8_t> unread_bytes;    // read from the terminal, not yet decoded
  termios original_settings{};               // the terminal before the first take-over
  bool have_original_settings = false;
  std::string original_background;          // reply to the background query, or empty
  // The cursor position query is still unanswered: its reply, however late,
  // is not a key.
  bool cursor_report_outstanding = false;
};

// The state as bytes, in a small versioned format: "DKHO", the format
// version, then every field with explicit sizes, little-endian.
std::vector<std::uint8_t> encode_hand_over(const HandOverRecord& state);
// The state held in bytes, or nullopt when they are not exactly one state of
// a known version with every field in range.
std::optional<HandOverRecord> decode_hand_over(std::span<const std::uint8_t> bytes);

// Writes the state into the file on fd from its start and leaves the file
// offset at 0 for the reader. Returns 0 or the errno of the failure.
int write_hand_over(int fd, const HandOverRecord& state);
// Reads a whole state from the start of the file on fd (from where it
// stands if it cannot seek). nullopt when it cannot be read or is malformed.
std::optional<HandOverRecord> read_hand_over(int fd);

// For a started module: the state handed over through the descriptor that
// the environment names; the descriptor is closed. nullopt when the module
// was not started by a hand-over or the state is unusable.
std::optional<HandOverRecord> receive_hand_over();
// For a started module: its data, likewise; the descriptor is closed.
// nullopt when there is none or it cannot be read.
std::optional<std::vector<std::uint8_t>> receive_module_data();

}  // namespace host
