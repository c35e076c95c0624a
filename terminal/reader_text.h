// What reader mode writes: plain text for a screen reader or a braille line
// in a terminal, a pipe or a file, instead of the picture.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "console/screen.h"

namespace terminal {

// The words (console::screen_words) to write at each key wait: those new
// on the screen since the last wait, as lines. Lines that stay, and a
// screen that did not change (a blink, the menu drawn again), are not
// written again; a screen seen at an earlier wait that comes back (the
// menu after a colour page) is written whole. Each screen's lines come
// after one empty line, but lines added to the screen of the last wait
// (the report of an error below the last screen) follow it directly.
class ReaderText {
 public:
  // The text for the screen at this wait, each line ended by a newline;
  // empty when nothing is new.
  std::string at_wait(const console::Console& screen);

 private:
  std::vector<std::string> last_;             // the words at the last wait
  std::set<std::vector<std::string>> seen_;   // the words of every screen written
  bool written_ = false;                      // something was written already
};

}  // namespace terminal
