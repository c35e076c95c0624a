// The screen of a module that runs on a pseudo-terminal, read back into a
// console: libvterm interprets the module's output, and each cell it shows
// becomes a code page 437 glyph and an attribute of the 16 colours again.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "session/interpreter.h"

namespace session {

class VtermConsole : private InterpreterEvents {
 public:
  // Shows `start` until the module writes over it: the cells the module
  // never draws keep what was handed over.
  explicit VtermConsole(const console::Console& start);

  // Starts again from `start` as a new console would: a hard reset of the
  // interpreter, nothing of the guard's state kept.
  void restart(const console::Console& start);

  // Interprets bytes the module wrote, any amount in any pieces (see
  // Interpreter::feed).
  void feed(std::span<const char> bytes);
  // What the last feed gave the interpreter, as the guard wrote it out.
  std::string_view last_fed() const { return interpreter_.last_fed(); }
  // Answers the terminal owes the module (to status and attribute queries)
  // since the last call.
  std::string take_replies() { return interpreter_.take_replies(); }

  const console::Console& console() const { return console_; }

 private:
  void cells_changed(int row, int first, int end) override;
  bool cells_moved(CellArea to, CellArea from) override;
  void cursor_moved(console::Position at, bool visible) override;
  void cursor_shown(bool visible) override;
  void osc(std::string_view text) override;
  void update_cell(int row, int column);

  console::Console console_;
  // The cells that the interpreter changed and the console has not read
  // back yet (only those: a cell never drawn keeps what was handed over),
  // row by row, and the rows that have any.
  std::array<std::array<bool, console::kColumns>, console::kRows> changed_{};
  std::array<bool, console::kRows> row_changed_{};
  Interpreter interpreter_;
};

// The bytes a terminal sends for a key code, such that the terminal key
// decoder reads exactly that code back: printable characters and control
// codes as themselves, the others of code page 437 as UTF-8, Esc and 127
// as unambiguous key sequences, 0 as a function key.
std::string terminal_bytes_of_key(std::uint8_t key);

}  // namespace session
