// The window's path for a module's output: bytes in any pieces, through the
// guard, into libvterm, back into the window's cells.
#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"
#include "fuzz/byte_reader.h"
#include "fuzz/entries.h"
#include "window/csi_guard.h"
#include "window/vterm_console.h"

namespace fuzz {
namespace {

// libvterm 0.1.4's parser, as far as it decides how many parameters a
// control sequence collects: written from its behaviour, independently of
// the guard. False when a sequence would fill more than its 16 places.
bool arguments_fit(const std::string& bytes) {
  enum class State { kNormal, kLeader, kArguments, kIntermediates, kString };
  State state = State::kNormal;
  bool in_escape = false;
  int intermediates = 0;
  int separators = 0;
  for (const char byte : bytes) {
    auto c = static_cast<unsigned char>(byte);
    if (c == 0x00 || c == 0x7f) continue;
    if (c == 0x18 || c == 0x1a) {
      in_escape = false;
      state = State::kNormal;
      continue;
    }
    if (c == 0x1b) {
      intermediates = 0;
      if (state != State::kString) state = State::kNormal;
      in_escape = true;
      continue;
    }
    if (c < 0x20 && !(c == 0x07 && state == State::kString)) continue;  // a control, acted on in place
    bool c1 = false;
    if (in_escape) {
      if (intermediates == 0 && c >= 0x40 && c < 0x60 && (state != State::kString || c == 0x5c)) {
        c = static_cast<unsigned char>(c + 0x40);
        c1 = true;
        in_escape = false;
      } else {
        state = State::kNormal;
      }
    }
    switch (state) {
      case State::kLeader:
        if (c >= 0x3c && c <= 0x3f) break;
        state = State::kArguments;
        separators = 0;
        [[fallthrough]];
      case State::kArguments:
        if (c >= '0' && c <= '9') break;
        if (c == ';' || c == ':') {
          if (++separators >= 16) return false;
          break;
        }
        state = State::kIntermediates;
        [[fallthrough]];
      case State::kIntermediates:
        if (c >= 0x20 && c <= 0x2f) break;
        state = State::kNormal;
        break;
      case State::kString:
        if (c == 0x07 || (c1 && c == 0x9c)) state = State::kNormal;
        break;
      case State::kNormal:
        if (in_escape) {
          if (c >= 0x20 && c <= 0x2f) {
            ++intermediates;
          } else if (c >= 0x30 && c < 0x7f) {
            in_escape = false;
          }
          break;
        }
        if (c1) {
          if (c == 0x9b) state = State::kLeader;
          if (c == 0x90 || c == 0x9d || c == 0x98 || c == 0x9e || c == 0x9f) state = State::kString;
        }
        break;
    }
  }
  return true;
}

}  // namespace

std::string module_output(std::span<const std::uint8_t> data) {
  ByteReader reader(data);
  std::uint32_t seed = reader.byte() | 1u;
  const std::span<const std::uint8_t> rest = data.subspan(data.empty() ? 0 : 1);
  const std::span<const char> output(reinterpret_cast<const char*>(rest.data()), rest.size());

  window::CsiGuard guard;
  std::string guarded;
  guard.filter(output, guarded);
  if (!arguments_fit(guarded)) return "a sequence with more than 16 parameters got through the guard";

  // The same bytes in pieces of 1 to 64 bytes (as a terminal's reads give
  // them, chosen by the first byte): the guard passes the same stream, and
  // the screen takes them without harm.
  console::Console start;
  start.set_border_colour(3);
  window::VtermConsole screen(start);
  window::CsiGuard piece_guard;
  std::string piece_guarded;
  for (std::size_t at = 0; at < output.size();) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t size = std::min<std::size_t>(output.size() - at, 1 + (seed >> 16) % 64);
    piece_guard.filter(output.subspan(at, size), piece_guarded);
    screen.feed(output.subspan(at, size));
    screen.take_replies();
    at += size;
  }
  if (piece_guarded != guarded) return "the guard passes other bytes when the output comes in pieces";
  const console::Position cursor = screen.console().cursor();
  if (cursor.row < 1 || cursor.row > console::kRows || cursor.column < 1 || cursor.column > console::kColumns) {
    return "the cursor left the screen";
  }
  if (screen.console().border_colour() < 0 || screen.console().border_colour() > 15) return "a border colour out of range";
  return "";
}

}  // namespace fuzz
