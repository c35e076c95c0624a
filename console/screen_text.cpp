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

namespace {

// A glyph that draws rather than writes: its Unicode form is one of the
// box-drawing and block characters (U+2500-U+259F: lines, boxes, the three
// shades, the half and full blocks) or one of the geometric shapes code
// page 437 has among 1-31 and 254.
bool is_drawing(std::uint8_t glyph) {
  const char32_t code_point = kCp437ToUnicode[glyph];
  if (code_point >= 0x2500 && code_point <= 0x259F) return true;
  switch (code_point) {
    case U'■':
    case U'▬':
    case U'▲':
    case U'►':
    case U'▼':
    case U'◄':
    case U'○':
    case U'◘':
    case U'◙':
      return true;
    default:
      return false;
  }
}

// The blank glyphs, and the drawing ones, which read as nothing.
bool reads_as_space(std::uint8_t glyph) { return glyph == ' ' || glyph == 0 || glyph == 255 || is_drawing(glyph); }

}  // namespace

std::vector<std::string> screen_words(const Console& screen) {
  std::vector<std::string> lines;
  for (int row = 1; row <= kRows; ++row) {
    std::string line;
    bool space = false;  // a space is owed before the next word
    for (int column = 1; column <= kColumns; ++column) {
      const std::uint8_t glyph = screen.at(row, column).glyph;
      if (reads_as_space(glyph)) {
        space = !line.empty();
        continue;
      }
      if (space) line += ' ';
      space = false;
      line += utf8_of_glyph(glyph);
    }
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

std::string words_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

}  // namespace console
