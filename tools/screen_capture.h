// The console's screen as plain UTF-8 text, and as a 24-bit colour stream
// for a terminal.
#pragma once

#include <string>

#include "console/screen.h"
#include "raster/raster.h"

namespace tools {

using raster::BlinkPhase;

// 25 lines of 80 characters in UTF-8, each ended by a newline.
std::string screen_text(const console::Console& screen);

// The screen in 24-bit SGR colours for a terminal: each row ends in a reset
// and a newline. Blinking cells carry SGR 5 in the visible phase and are
// blanks in the hidden one.
std::string screen_ansi(const console::Console& screen, BlinkPhase blink);

}  // namespace tools
