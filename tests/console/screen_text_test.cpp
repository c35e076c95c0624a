#include "console/screen_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Writes glyphs into a row from its first column.
void put(Console& screen, int row, const std::vector<std::uint8_t>& glyphs) {
  for (std::size_t i = 0; i < glyphs.size(); ++i) screen.at(row, static_cast<int>(i) + 1).glyph = glyphs[i];
}

std::vector<std::uint8_t> glyphs(std::string_view text) { return {text.begin(), text.end()}; }

// The words: drawing glyphs read as spaces, every run of spaces (blank
// glyphs too) one space, none at the ends; rows left without a word go.
TEST(ScreenWords, DrawingGlyphsAndBlankRowsAreLeftOut) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> row;
    const char* words;  // null: the row is dropped
  };
  const Case cases[] = {
      {"a box around text", {201, 205, 205, 187, ' ', 186, 'A', 'B', 186}, "AB"},
      {"shades between words", {'O', 'N', 'E', 176, 177, 178, 'T', 'W', 'O'}, "ONE TWO"},
      {"blocks and half blocks", {219, 'X', 220, 221, 222, 223, 'Y'}, "X Y"},
      {"the shapes among 1-31 and 254", {16, 'A', 17, 22, 'B', 30, 31, 8, 9, 10, 254, 'C'}, "A B C"},
      {"blank glyphs and runs of spaces", {' ', 0, 'A', ' ', ' ', 255, 'B', ' ', 0}, "A B"},
      {"glyphs that are not drawing stay", {1, 3, 'A', 225, 127, '*', ' ', '*'}, "☺♥Aß⌂* *"},
      {"only drawing", {201, 205, 176, 178, 219, 16}, nullptr},
      {"nothing", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Console screen;
    put(screen, 7, c.row);
    const std::vector<std::string> words = screen_words(screen);
    if (c.words == nullptr) {
      EXPECT_TRUE(words.empty()) << words.front();
    } else {
      EXPECT_EQ(words, std::vector<std::string>{c.words});
    }
  }
}

TEST(ScreenWords, RowsInOrderAndTheirTextAsOneString) {
  Console screen;
  put(screen, 3, glyphs("  FIRST  LINE"));
  put(screen, 4, {176, 176, 176});
  screen.at(20, 75).glyph = 'Z';
  put(screen, 25, glyphs("LAST"));
  const std::vector<std::string> words = screen_words(screen);
  EXPECT_EQ(words, (std::vector<std::string>{"FIRST LINE", "Z", "LAST"}));
  EXPECT_EQ(words_text(words), "FIRST LINE\nZ\nLAST\n");
  EXPECT_EQ(words_text({}), "");
}

}  // namespace
}  // namespace console
