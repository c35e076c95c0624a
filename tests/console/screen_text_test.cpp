#include "console/screen_text.h"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

TEST(ScreenText, TwentyFiveWholeLinesOfUnicodeWithBlankGlyphsAsSpaces) {
  Console screen;
  const std::uint8_t row1[] = {201, 205, 187, ' ', 'A', 225, 0, 255, 1, 127};
  for (int i = 0; i < 10; ++i) screen.at(1, i + 1).glyph = row1[i];
  screen.at(2, 80).glyph = 176;

  const std::string blank_line = std::string(80, ' ') + "\n";
  std::string expected = "╔═╗ Aß  ☺⌂" + std::string(70, ' ') + "\n" + std::string(79, ' ') + "░\n";
  for (int row = 3; row <= 25; ++row) expected += blank_line;
  EXPECT_EQ(screen_text(screen), expected);
  EXPECT_EQ(screen_text(screen, LineEnds::kWhole), expected);
}

// A copy to the clipboard has no spaces at the ends of its lines, blank
// glyphs included; spaces within a line stay.
TEST(ScreenText, AClipboardCopyDropsTheSpacesAtTheEndsOfLines) {
  Console screen;
  const std::uint8_t row1[] = {' ', 'A', ' ', ' ', 'B', 0, 255, ' '};
  for (int i = 0; i < 8; ++i) screen.at(1, i + 1).glyph = row1[i];
  screen.at(2, 80).glyph = 176;
  screen.at(3, 1).glyph = 255;
  std::string expected = " A  B\n" + std::string(79, ' ') + "░\n";
  for (int row = 3; row <= 25; ++row) expected += "\n";
  EXPECT_EQ(screen_text(screen, LineEnds::kTrimmed), expected);
}

}  // namespace
}  // namespace console
