#include "console/screen_text.h"

#include <algorithm>

#include "console/cp437.h"

namespace console {

std::string screen_text(const Console& screen, LineEnds ends) {
  std::string text;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const std::uint8_t glyph = screen.at(row, column).glyph;
      text += glyph == 255 ? " " : utf8_of_glyph(glyph);
    }
    if (ends == LineEnds::kTrimmed) {
      const std::size_t line_start = text.rfind('\n') + 1;  // 0 on the first line
      text.resize(std::max(line_start, text.find_last_not_of(' ') + 1));
    }
    text += '\n';
  }
  return text;
}

}  // namespace console
