#include "bench/curses_screen.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <stdexcept>

#include "console/cp437.h"
#include "terminal/renderer.h"

namespace bench {

CursesScreen::CursesScreen(CursesInput input) : input_(input), pty_(console::kRows, console::kColumns) {
  std::setlocale(LC_ALL, "C.UTF-8");
  out_ = fdopen(dup(pty_.slave()), "w");
  in_ = fdopen(dup(pty_.slave()), "r");
  if (out_ == nullptr || in_ == nullptr) throw std::runtime_error("fdopen failed");
  // The size comes from the pseudo-terminal (with use_env off, curses
  // would take the 24 lines of the terminfo entry instead).
  unsetenv("LINES");
  unsetenv("COLUMNS");
  SCREEN* screen = newterm("xterm-256color", out_, in_);
  if (screen == nullptr) throw std::runtime_error("newterm failed for xterm-256color");
  screen_ = screen;
  set_term(screen);
  if (LINES != console::kRows || COLS != console::kColumns) throw std::runtime_error("curses did not take the 80 x 25 size");
  raw();
  noecho();
  nonl();
  // Every frame is drawn whole: no looking for typed-ahead keys in between.
  typeahead(-1);
  // The cursor is never shown, so it can stay wherever the update ends.
  leaveok(stdscr, TRUE);
  // Hardware scrolling where it pays (the title screen scrolls one row).
  idlok(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  curs_set(0);
  if (start_color() != OK) throw std::runtime_error("start_color failed");
  for (int fg = 0; fg < 16; ++fg) {
    for (int bg = 0; bg < 16; ++bg) {
      if (init_extended_pair(curses_pair(fg, bg), terminal::nearest_256(fg), terminal::nearest_256(bg)) != OK) {
        throw std::runtime_error("init_extended_pair failed");
      }
    }
  }
  // The raw slave again: the curses modes may turn output processing on,
  // and the byte counts are of what curses writes.
  termios modes{};
  tcgetattr(pty_.slave(), &modes);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(pty_.slave(), TCSANOW, &modes);
}

CursesScreen::~CursesScreen() {
  pty_.stop_discarding();
  if (screen_ != nullptr) {
    pty_.start_discarding();
    endwin();
    std::fflush(out_);
    pty_.stop_discarding();
    delscreen(static_cast<SCREEN*>(screen_));
  }
  if (out_ != nullptr) std::fclose(out_);
  if (in_ != nullptr) std::fclose(in_);
}

void CursesScreen::put(const console::Console& frame) {
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const std::size_t i = static_cast<std::size_t>((row - 1) * console::kColumns + column - 1);
      const console::Cell held = frame.cells()[i];
      ShownCell cell = shown_cell(held);
      if (input_ == CursesInput::kConsoleCells) {
        cell = ShownCell{held.glyph == 0 || held.glyph == 255 ? std::uint8_t{' '} : held.glyph, console::foreground_of(held.attribute),
                         console::background_of(held.attribute), console::blinks(held.attribute)};
      }
      if (put_known_ && put_[i] == cell) continue;
      put_[i] = cell;
      const wchar_t text[2] = {static_cast<wchar_t>(console::kCp437ToUnicode[cell.glyph]), 0};
      int pair = curses_pair(cell.fg, cell.bg);
      cchar_t character;
      setcchar(&character, text, cell.blink ? A_BLINK : A_NORMAL, 0, &pair);
      // The bottom right cell is stored although the cursor cannot move
      // on from it; that is the ERR returned there.
      mvwadd_wch(stdscr, row - 1, column - 1, &character);
    }
  }
  put_known_ = true;
}

void CursesScreen::update() {
  wnoutrefresh(stdscr);
  doupdate();
}

std::string CursesScreen::take_output() {
  std::fflush(out_);
  return pty_.take_output();
}

void CursesScreen::start_discarding() { pty_.start_discarding(); }

void CursesScreen::stop_discarding() {
  std::fflush(out_);
  pty_.stop_discarding();
}

}  // namespace bench
