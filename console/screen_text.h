// The screen as text: what a copy of it holds, what the capture tool's text
// shows and what a screen reader is given.
#pragma once

#include <string>

#include "console/screen.h"

namespace console {

// How each line ends: whole, 80 characters (the capture tool's text files,
// the page's copy), or without its trailing spaces (a copy to the
// clipboard, as text copied from a terminal is).
enum class LineEnds { kWhole, kTrimmed };

// The 25 rows as UTF-8 lines, each ended by a newline: every glyph in its
// Unicode form (1-31 and 127 in their graphic forms), the blank glyphs 0
// and 255 as plain spaces.
std::string screen_text(const Console& screen, LineEnds ends = LineEnds::kWhole);

}  // namespace console
