// The same frames drawn by the curses library on a pseudo-terminal, as a
// careful curses program would draw them: xterm-256color, one colour pair
// per foreground and background in the same 256-colour entries as ours,
// A_BLINK, the Unicode glyphs, one doupdate per frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/frames.h"
#include "bench/pty.h"
#include "console/screen.h"

namespace bench {

// What the curses window is given for each cell.
enum class CursesInput {
  // The cell as the console holds it (codes 0 and 255 as spaces): the way
  // a curses program writes its text, blanks in the colours of the text.
  kConsoleCells,
  // The cell as the terminal shows it (ShownCell): blanks as spaces in
  // their background colour, without blink.
  kShownCells,
};

class CursesScreen {
 public:
  // Opens an 80 x 25 pseudo-terminal and starts curses on it. Only one
  // may exist at a time (curses keeps global state).
  explicit CursesScreen(CursesInput input);
  ~CursesScreen();
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

  // Puts the frame's cells into the curses window; nothing is sent yet.
  void put(const console::Console& frame);
  // Sends the window to the terminal: wnoutrefresh and doupdate.
  void update();
  // The bytes the terminal has received since the last call, all of them.
  std::string take_output();

  // Reads and drops the terminal's output in a thread of its own, so that
  // updates never wait for a reader; until stop_discarding.
  void start_discarding();
  void stop_discarding();

 private:
  CursesInput input_;
  PtyPair pty_;
  void* screen_ = nullptr;  // SCREEN*
  std::FILE* out_ = nullptr;
  std::FILE* in_ = nullptr;
  ShownCell put_[console::kRows * console::kColumns];
  bool put_known_ = false;
};

// Pair number of a foreground and background colour (0-15 each).
constexpr int curses_pair(int fg, int bg) { return 1 + fg + 16 * bg; }

}  // namespace bench
