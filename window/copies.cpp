#include "window/copies.h"

#include <cstdio>

#include "console/cp437.h"

namespace window {

std::string clipboard_text(const console::Console& screen) {
  std::string text;
  for (int row = 1; row <= console::kRows; ++row) {
    std::string line;
    for (int column = 1; column <= console::kColumns; ++column) {
      const std::uint8_t glyph = screen.at(row, column).glyph;
      // The blank glyphs 0 and 255 are spaces in text.
      if (glyph == 0 || glyph == 255) {
        line += ' ';
      } else {
        line += console::utf8_of_glyph(glyph);
      }
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  return text;
}

std::string picture_file_name(const std::tm& local_time, int attempt) {
  char name[64];
  std::snprintf(name, sizeof name, "drevakosh-%04d%02d%02d-%02d%02d%02d", local_time.tm_year + 1900,
                local_time.tm_mon + 1, local_time.tm_mday, local_time.tm_hour, local_time.tm_min, local_time.tm_sec);
  std::string file = name;
  if (attempt > 1) file += "-" + std::to_string(attempt);
  return file + ".png";
}

}  // namespace window
