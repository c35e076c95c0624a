// A terminal interpreter (libvterm) of any size that only ever reads what
// the output guard wrote: the one way into libvterm, for a module's screen
// and for the tests that read the program's own output back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "session/output_guard.h"

struct VTerm;
struct VTermScreen;

namespace session {

// The most bytes handed to libvterm in one call (it keeps a piece's
// characters on its stack).
inline constexpr std::size_t kFeedPiece = 4096;

struct InterpretedColour {
  enum class Kind { kDefault, kIndexed, kRgb };
  Kind kind = Kind::kDefault;
  int index = -1;  // for kIndexed
  // The colour shown: the interpreter's palette for default and indexed
  // colours.
  std::uint8_t red = 0, green = 0, blue = 0;
};

// One cell as the interpreter shows it.
struct InterpretedCell {
  // The code points, 0 after the last; chars[0] is 0 for a cell never
  // written and U+FFFFFFFF for the right half of a wide glyph.
  std::array<char32_t, 6> chars{};
  int width = 1;
  InterpretedColour fg, bg;
  bool bold = false, blink = false, reverse = false, italic = false, underline = false;
};

// An area of cells: rows [start_row, end_row) and columns [start_column,
// end_column), 1-based.
struct CellArea {
  int start_row, end_row, start_column, end_column;
};

// What the interpreter tells as it reads. Each is called on the thread that
// feeds it.
class InterpreterEvents {
 public:
  virtual ~InterpreterEvents() = default;
  // Cells [first, end) of a row (1-based) have changed.
  virtual void cells_changed(int row, int first, int end) {
    static_cast<void>(row), static_cast<void>(first), static_cast<void>(end);
  }
  // The cells of `from` have moved to `to` (an area of the same size), as
  // when the screen scrolls: true when taken as such, false to be told of
  // every cell of `to` as changed instead.
  virtual bool cells_moved(CellArea to, CellArea from) {
    static_cast<void>(to), static_cast<void>(from);
    return false;
  }
  virtual void cursor_moved(console::Position at, bool visible) {
    static_cast<void>(at), static_cast<void>(visible);
  }
  virtual void cursor_shown(bool visible) { static_cast<void>(visible); }
  virtual void alternate_screen(bool on) { static_cast<void>(on); }
  // An OSC string the interpreter does not act on itself, without ESC ]
  // and terminator.
  virtual void osc(std::string_view text) { static_cast<void>(text); }
};

struct InterpreterOptions {
  int rows = console::kRows;
  int columns = console::kColumns;
  bool alternate_screen = false;  // whether the program may switch to one
  // The 16 colours of the terminal's numbering; none: libvterm's own.
  std::optional<std::array<std::array<std::uint8_t, 3>, 16>> palette;
};

class Interpreter {
 public:
  Interpreter(const InterpreterOptions& options, InterpreterEvents& events);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Reads bytes a program wrote, any amount in any pieces: only the guard's
  // canonical form of them reaches libvterm, a few kilobytes at a time and
  // never cut inside a character. Changes are told at the end.
  void feed(std::span<const char> bytes);
  // What the last feed gave libvterm: the guard's form of its bytes.
  std::string_view last_fed() const { return guarded_; }
  // A hard reset, as of a new interpreter; told of nothing.
  void restart();
  void resize(int rows, int columns);
  // Answers owed to the program (to status and attribute queries) since
  // the last call.
  std::string take_replies();

  InterpretedCell cell(int row, int column) const;  // 1-based
  console::Position cursor() const;

 private:
  friend struct InterpreterCallbacks;
  void listen(bool on);

  VTerm* vt_;
  VTermScreen* screen_;
  InterpreterEvents* events_;
  OutputGuard guard_;
  std::string guarded_;
  std::string replies_;
};

}  // namespace session
