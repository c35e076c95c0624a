// The screens of one full run of the script, one per key wait, collected
// without a terminal, and what a terminal has to show of each cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"

namespace bench {

// Every screen a player sees on the longest path through the program:
// title, notice, menu, the 30 colour-test pages, menu, distribution notice,
// menu, the three introduction pages, the 36 dialogue lines (clock fixed at
// noon), the two closing screens of the scene and the note. Throws
// std::runtime_error when the run does not go that way.
std::vector<console::Console> full_run_frames();

// A cell as the terminal shows it when it blinks by itself: every blank
// (code 0, 32 or 255, or foreground equal to background) is a plain space
// in its background colour, since neither its glyph, its foreground nor
// its blink can be seen.
struct ShownCell {
  std::uint8_t glyph = ' ';
  int fg = 0;  // 0-15; equals bg for a blank
  int bg = 0;  // 0-7
  bool blink = false;
  bool blank() const { return glyph == ' ' && fg == bg && !blink; }
  friend bool operator==(const ShownCell&, const ShownCell&) = default;
};
ShownCell shown_cell(console::Cell cell);

// The UTF-8 bytes of the glyphs of the cells whose shown form differs from
// the frame before (all 2000 for the first). Without blanks it is the
// least any frame can send, since erase sequences can make the blanks;
// with them, as spaces, it is what drawing every changed cell takes.
std::vector<std::size_t> changed_glyph_bytes(const std::vector<console::Console>& frames, bool with_blanks);

}  // namespace bench
