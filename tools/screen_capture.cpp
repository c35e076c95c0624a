#include "tools/screen_capture.h"

#include "console/cp437.h"
#include "platform/renderer.h"

namespace tools {

namespace {

bool shows_glyph(std::uint8_t attribute, BlinkPhase blink) {
  return !console::blinks(attribute) || blink == BlinkPhase::kVisible;
}

// Line-drawing codes whose ninth pixel column repeats the eighth.
bool extends_right(std::uint8_t glyph) { return glyph >= 192 && glyph <= 223; }

}  // namespace

Image render_screen(const console::Console& screen, const PsfFont& font, BlinkPhase blink) {
  Image image(kImageWidth, kImageHeight, kPalette[static_cast<std::size_t>(screen.border_colour() & 0x0F)]);
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const console::Cell& cell = screen.at(row, column);
      const Rgb fg = kPalette[static_cast<std::size_t>(console::foreground_of(cell.attribute))];
      const Rgb bg = kPalette[static_cast<std::size_t>(console::background_of(cell.attribute))];
      const bool glyph_on = shows_glyph(cell.attribute, blink);
      const int x0 = cell_x(column);
      const int y0 = cell_y(row);
      for (int y = 0; y < kCellHeight; ++y) {
        for (int x = 0; x < kCellWidth; ++x) {
          bool lit = false;
          if (glyph_on) {
            if (x < PsfFont::kWidth) {
              lit = font.pixel(cell.glyph, y, x);
            } else if (extends_right(cell.glyph)) {
              lit = font.pixel(cell.glyph, y, PsfFont::kWidth - 1);
            }
          }
          image.at(x0 + x, y0 + y) = lit ? fg : bg;
        }
      }
    }
  }
  return image;
}

std::string screen_text(const console::Console& screen) {
  std::string out;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) out += console::utf8_of_glyph(screen.at(row, column).glyph);
    out += '\n';
  }
  return out;
}

std::string screen_ansi(const console::Console& screen, BlinkPhase blink) {
  std::string out;
  for (int row = 1; row <= console::kRows; ++row) {
    int last = -1;  // attribute of the SGR in force on this row; -1 => none yet
    for (int column = 1; column <= console::kColumns; ++column) {
      const console::Cell& cell = screen.at(row, column);
      const bool glyph_on = shows_glyph(cell.attribute, blink);
      // Hidden blinking cells are drawn as plain blanks, without SGR 5.
      const int attribute = glyph_on ? cell.attribute : (cell.attribute & ~console::kBlinkBit);
      if (attribute != last) {
        out += "\x1b[0;";
        if (console::blinks(static_cast<std::uint8_t>(attribute))) out += "5;";
        const auto a = static_cast<std::uint8_t>(attribute);
        out += platform::foreground_sgr(platform::ColourMode::kTrueColour, console::foreground_of(a));
        out += ';';
        out += platform::background_sgr(platform::ColourMode::kTrueColour, console::background_of(a));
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
