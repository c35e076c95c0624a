#include "tools/screen_capture.h"

#include "console/cp437.h"
#include "terminal/renderer.h"

namespace tools {

std::string screen_ansi(const console::Console& screen, BlinkPhase blink) {
  std::string out;
  for (int row = 1; row <= console::kRows; ++row) {
    int last = -1;  // attribute of the SGR in force on this row; -1 => none yet
    for (int column = 1; column <= console::kColumns; ++column) {
      const console::Cell& cell = screen.at(row, column);
      const bool glyph_on = console::glyph_shown(cell.attribute, blink);
      // Hidden blinking cells are drawn as plain blanks, without SGR 5.
      const int attribute = glyph_on ? cell.attribute : (cell.attribute & ~console::kBlinkBit);
      if (attribute != last) {
        out += "\x1b[0;";
        if (console::blinks(static_cast<std::uint8_t>(attribute))) out += "5;";
        const auto a = static_cast<std::uint8_t>(attribute);
        out += terminal::foreground_sgr(terminal::ColourMode::kTrueColour, console::foreground_of(a));
        out += ';';
        out += terminal::background_sgr(terminal::ColourMode::kTrueColour, console::background_of(a));
        out += 'm';
        last = attribute;
      }
      out += glyph_on ? console::utf8_of_glyph(cell.glyph) : std::string(" ");
    }
    // Reset before the line end, so that a terminal does not carry the
    // last background into the rest of its line.
    out += "\x1b[0m\n";
  }
  return out;
}

}  // namespace tools
