/*
 * Checks the Console's colour attribute, border, clear, cursor placement and owed-scroll state,
 * and take_over's scroll. Each test builds its own Console. A refused argument raises code 5,
 * which error_code_of yields.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include "tests/console/error_code_of.h"

#include "console/errors.h"
#include "console/text_output.h"

namespace console {
namespace {

// The background sits in the high nibble and the foreground in the low one, and a foreground of 16
// to 31 also sets blink bit 0x80. Worked: fg 30 and bg 4 give 0x80 | 0x40 | 0x0E = 0xCE. A bg of
// 15 gives 0x77, so only its low three bits count. An omitted argument keeps its part of the
// before byte, so 0x8E with bg 2 gives 0xAE.
TEST(SetColor, AttributesFromTheScriptsSettings) {
  struct Case {
    std::uint8_t before;
    Arg fg, bg, border;
    std::uint8_t attribute;
    int border_after;
  };
  const Case cases[] = {
      {0x07, 0, 0, 0, 0x00, 0},  {0x07, 1, 7, {}, 0x71, 0},  {0x07, 7, 1, {}, 0x17, 0},
      {0x07, 7, 4, {}, 0x47, 0}, {0x07, 8, 8, {}, 0x08, 0},  {0x07, 15, 1, {}, 0x1F, 0},
      {0x07, 15, 4, {}, 0x4F, 0}, {0x07, 30, 4, {}, 0xCE, 0}, {0x07, 15, 1, 1, 0x1F, 1},
      {0x07, 7, 1, 1, 0x17, 1},  {0x1F, 27, {}, {}, 0x9B, 0}, {0x1F, 30, {}, {}, 0x9E, 0},
      {0x9E, 15, {}, {}, 0x1F, 0}, {0x07, 16, {}, {}, 0x80, 0}, {0x07, 31, {}, {}, 0x8F, 0},
      {0xCE, 15, {}, {}, 0x4F, 0}, {0x0E, {}, 2, {}, 0x2E, 0},  {0x8E, {}, 2, {}, 0xAE, 0},
      {0x07, {}, 15, {}, 0x77, 0}, {0x07, {}, 8, {}, 0x07, 0},
  };
  for (const Case& c : cases) {
    Console console;
    console.set_current_attribute(c.before);
    console.set_color(c.fg, c.bg, c.border);
    EXPECT_EQ(console.current_attribute(), c.attribute) << "from " << int(c.before) << " fg " << c.fg.value_or(-1)
                                                        << " bg " << c.bg.value_or(-1);
    EXPECT_EQ(console.border_colour(), c.border_after);
  }
}

TEST(SetColor, BadArgumentsRaiseFiveAndKeepWhatWentBefore) {
  Console console;
  console.set_color(15, 1);
  // Foregrounds run 0 to 31, so both 32 and -1 are refused.
  EXPECT_EQ(error_code_of([&] { console.set_color(32); }), 5);
  EXPECT_EQ(error_code_of([&] { console.set_color(-1); }), 5);
  EXPECT_EQ(console.current_attribute(), 0x1F);
  // fg applied, then bg refused: the new foreground stays, the old background too.
  EXPECT_EQ(error_code_of([&] { console.set_color(7, 16); }), 5);
  EXPECT_EQ(console.current_attribute(), 0x17);
  // A border of 16 is refused, and the border keeps its default 0.
  EXPECT_EQ(error_code_of([&] { console.set_color(7, 1, 16); }), 5);
  EXPECT_EQ(console.border_colour(), 0);
}

TEST(ClearScreen, FillsEveryCellIncludingRow25) {
  Console console;
  console.set_color(15, 1);
  console.locate(10, 10, 0);
  console.set_scroll_pending(true);
  console.clear_screen();
  // Row 25 is blanked with the current attribute too. The cursor goes home and any owed scroll is
  // dropped.
  for (const Cell& cell : console.cells()) EXPECT_EQ(cell, (Cell{' ', 0x1F}));
  EXPECT_EQ(console.cursor(), (Position{1, 1}));
  EXPECT_FALSE(console.scroll_pending());
}

TEST(Locate, RangeChecksLeaveEverythingUnchanged) {
  Console console;
  console.locate(25, 80, 0);
  EXPECT_EQ(console.cursor(), (Position{25, 80}));
  console.locate(3, 4, 1);
  console.set_scroll_pending(true);
  // Each place is one step past a limit. A refusal must leave the cursor, the owed scroll and the
  // visibility set by locate(3, 4, 1).
  for (const auto& place : {std::pair{26, 1}, {0, 5}, {5, 0}, {5, 81}, {-1, 1}, {1, -1}}) {
    const int row = place.first, column = place.second;  // named variables: lambdas can capture them
    EXPECT_EQ(error_code_of([&] { console.locate(row, column, 0); }), 5) << row << "," << column;
    EXPECT_EQ(console.cursor(), (Position{3, 4}));
    EXPECT_TRUE(console.scroll_pending());
    EXPECT_TRUE(console.cursor_visible());
  }
  // A row alone keeps the column and the pending scroll.
  console.locate(7, {}, 0);
  EXPECT_EQ(console.cursor(), (Position{7, 4}));
  EXPECT_TRUE(console.scroll_pending());
  // A third argument of 0 hides the cursor where 1 showed it.
  EXPECT_FALSE(console.cursor_visible());
  console.locate({}, 9, 0);
  // Giving a column, even without a row, clears the owed scroll.
  EXPECT_FALSE(console.scroll_pending());
}

TEST(TakeOver, CursorOnRow25ScrollsOnce) {
  Console console;
  console.at(2, 1).glyph = 'A';
  console.at(25, 1).glyph = 'Z';
  console.set_current_attribute(0x4F);
  // From row 25, rows 1 to 24 scroll up once while row 25 stays. The freed row 24 gets attribute
  // 0x07, the cursor goes to its start, and the current attribute becomes 0x07.
  take_over(console, Position{25, 30});
  EXPECT_EQ(console.at(1, 1).glyph, 'A');
  EXPECT_EQ(console.at(25, 1).glyph, 'Z');
  EXPECT_EQ(console.at(24, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(console.cursor(), (Position{24, 1}));
  EXPECT_EQ(console.current_attribute(), 0x07);
}

}  // namespace
}  // namespace console
