// The screen as text: what a copy of it holds, what the capture tool's text
// shows, and the words that people who do not see the picture are given.
#pragma once

#include <string>
#include <vector>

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

// The screen's words: each row's text (as screen_text has it) without the
// drawing glyphs (lines, boxes, shades, blocks, and the shapes among them:
// ■ ▬ ▲ ► ▼ ◄ ○ ◘ ◙), every run of spaces as one, no spaces at the ends,
// and the rows left blank dropped. The one rule for what a screen reader
// hears: the page's live region, the terminal's reader mode and the
// window's speech all say these lines.
std::vector<std::string> screen_words(const Console& screen);

// The lines joined, each ended by a newline: one text to say at once.
std::string words_text(const std::vector<std::string>& lines);

}  // namespace console
