#include "console/screen_text.h"

#include "console/cp437.h"

namespace console {

std::string screen_text(const Console& screen) {
  std::string text;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const std::uint8_t glyph = screen.at(row, column).glyph;
      text += glyph == 255 ? " " : utf8_of_glyph(glyph);
    }
    text += '\n';
  }
  return text;
}

}  // namespace console
