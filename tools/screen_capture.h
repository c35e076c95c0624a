// The console's screen as a 24-bit colour stream for a terminal (its plain
// text is console::screen_text).
#pragma once

#include <string>

#include "console/screen.h"
#include "raster/raster.h"

namespace tools {

using console::BlinkPhase;

// The screen in 24-bit SGR colours for a terminal: each row ends in a reset
// and a newline. Blinking cells carry SGR 5 in the visible phase and are
// blanks in the hidden one.
std::string screen_ansi(const console::Console& screen, BlinkPhase blink);

}  // namespace tools
