// A module's output on its way to the screen: bytes in any pieces, through
// the guard, into libvterm, back into the console's cells.
#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"
#include "fuzz/byte_reader.h"
#include "fuzz/entries.h"
#include "session/output_guard.h"
#include "session/vterm_console.h"

namespace fuzz {
namespace {

// How libvterm 0.1.4's parser reads a stream, as far as its known faults
// go, written from its behaviour and independently of the guard: a control
// sequence fills a table of 16 parameters without a bound, and REP before
// any character was printed never ends, and a DCS status request ($ q)
// for a setting it does not know is answered through a format that reads
// an argument of the wrong type (a crash under the sanitizers). Returns
// what it would do wrong, or an empty string. Its escape state takes '[',
// ']' and 'P' as the start of a sequence or string even after
// intermediates, and acts on C0 controls in place without leaving the
// sequence.
std::string interpreter_fault(const std::string& bytes) {
  enum class State { kNormal, kEscape, kLeader, kArguments, kIntermediates, kString, kStringEscape };
  State state = State::kNormal;
  int separators = 0;
  bool leader = false;
  bool intermediates = false;
  bool dcs = false;
  std::string string;
  const auto unknown_request = [&] {
    if (!dcs || !string.starts_with("$q")) return false;
    const std::string setting = string.substr(2);
    return setting != "m" && setting != "r" && setting != "s" && setting != " q" && setting != "\"q";
  };
  constexpr const char* kUnknownRequest = "a status request for a setting the interpreter does not know";
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == 0x00 || c == 0x7f) continue;
    if (c == 0x18 || c == 0x1a) {
      state = State::kNormal;
      continue;
    }
    if (c == 0x1b) {
      state = state == State::kString ? State::kStringEscape : State::kEscape;
      continue;
    }
    if (c < 0x20 && !(c == 0x07 && state == State::kString)) continue;  // acted on in place
    switch (state) {
      case State::kStringEscape:
        if (c == 0x5c) {
          if (unknown_request()) return kUnknownRequest;
          state = State::kNormal;
          break;
        }
        state = State::kEscape;
        [[fallthrough]];
      case State::kEscape:
        if (c == '[') {
          state = State::kLeader;
          leader = false;
        } else if (c == ']' || c == 'P') {
          state = State::kString;
          dcs = c == 'P';
          string.clear();
        } else if (c >= 0x30 && c <= 0x7e) {
          state = State::kNormal;
        }
        break;
      case State::kLeader:
        if (c >= 0x3c && c <= 0x3f) {
          leader = true;
          break;
        }
        state = State::kArguments;
        separators = 0;
        intermediates = false;
        [[fallthrough]];
      case State::kArguments:
        if (c >= '0' && c <= '9') break;
        if (c == ';' || c == ':') {
          if (++separators >= 16) return "a control sequence with more than 16 parameters";
          break;
        }
        state = State::kIntermediates;
        [[fallthrough]];
      case State::kIntermediates:
        if (c >= 0x20 && c <= 0x2f) {
          intermediates = true;
          break;
        }
        if (c == 'b' && !leader && !intermediates) return "REP, which never ends before a character is printed";
        state = State::kNormal;
        break;
      case State::kString:
        if (c == 0x07) {
          if (unknown_request()) return kUnknownRequest;
          state = State::kNormal;
        } else {
          string += static_cast<char>(c);
        }
        break;
      case State::kNormal:
        break;
    }
  }
  return "";
}

// The guard's output for `bytes` read in one piece, into `out` (kept from
// input to input, so that its memory is reused).
void guard_into(std::span<const char> bytes, std::string& out) {
  session::OutputGuard guard;
  out.clear();
  guard.filter(bytes, out);
}

}  // namespace

std::string module_output(std::span<const std::uint8_t> data) {
  ByteReader reader(data);
  std::uint32_t seed = reader.byte() | 1u;
  const std::span<const std::uint8_t> rest = data.subspan(data.empty() ? 0 : 1);
  const std::span<const char> output(reinterpret_cast<const char*>(rest.data()), rest.size());

  static std::string whole, in_pieces;
  guard_into(output, whole);
  if (const std::string fault = interpreter_fault(whole); !fault.empty()) return fault + " got through the guard";

  // The screen takes them without harm. Given the guard's output, the
  // guard in front of the interpreter passes it unchanged: read again, the
  // guard's output is the same. One interpreter for every input, started
  // again each time: a new one costs more than most inputs.
  static const console::Console start = [] {
    console::Console screen;
    screen.set_border_colour(3);
    return screen;
  }();
  static session::VtermConsole screen(start);
  screen.restart(start);
  screen.feed(whole);
  if (screen.last_fed() != whole) return "the guard's output read again by the guard is not the same";
  screen.take_replies();

  // The same bytes in pieces of 1 to 64 bytes (as a terminal's reads give
  // them, chosen by the first byte): the guard passes the same stream.
  session::OutputGuard piece_guard;
  in_pieces.clear();
  for (std::size_t at = 0; at < output.size();) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t size = std::min<std::size_t>(output.size() - at, 1 + (seed >> 16) % 64);
    piece_guard.filter(output.subspan(at, size), in_pieces);
    at += size;
  }
  if (in_pieces != whole) return "the guard passes other bytes when the output comes in pieces";

  const console::Position cursor = screen.console().cursor();
  if (cursor.row < 1 || cursor.row > console::kRows || cursor.column < 1 || cursor.column > console::kColumns) {
    return "the cursor left the screen";
  }
  if (screen.console().border_colour() < 0 || screen.console().border_colour() > 15) return "a border colour out of range";
  return "";
}

}  // namespace fuzz
