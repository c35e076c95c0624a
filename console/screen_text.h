// The screen as text: what a copy of it holds, what the capture tool's text
// shows and what a screen reader is given.
#pragma once

#include <string>

#include "console/screen.h"

namespace console {

// The 25 rows as UTF-8 lines of 80 characters, each ended by a newline:
// every glyph in its Unicode form (1-31 and 127 in their graphic forms),
// the blank glyphs 0 and 255 as plain spaces.
std::string screen_text(const Console& screen);

}  // namespace console
