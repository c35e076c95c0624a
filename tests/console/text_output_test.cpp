/*
 * Checks how print_text, new_line and print_number write to a Console. A text that does not fit in
 * the rest of the row moves whole to the next row, unless it is longer than a row. Filling row 24
 * or 25 owes a scroll that the next output performs. Scrolling moves rows 1 to 24, and row 25
 * stays.
 */
#include "console/text_output.h"

#include <gtest/gtest.h>

#include <string>

#include "console/errors.h"

namespace console {
namespace {

// Hands the string's bytes to print_text unchanged, as unsigned bytes.
void print(Console& console, const std::string& s) {
  print_text(console, std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

// Reads the glyphs of one row from column from to column to, both included.
std::string row_text(const Console& console, int row, int from, int to) {
  std::string out;
  for (int c = from; c <= to; ++c) out += static_cast<char>(console.at(row, c).glyph);
  return out;
}

// Marks every row with its number so moves are visible.
Console numbered_rows() {
  Console console;
  // Row r gets '@' + r in column 1, so rows 1 to 25 read A to Y.
  for (int r = 1; r <= kRows; ++r) console.at(r, 1).glyph = static_cast<std::uint8_t>('@' + r);
  return console;
}

TEST(PrintText, FitRuleAndWrap) {
  struct Case {
    int row, column, length;
    Position first_cell;  // where the text starts
    Position cursor;      // where the cursor ends
    bool pending;
  };
  // Worked: from 5,70, twenty characters would end at column 89, so they start at 6,1 and leave
  // the cursor at 6,21. From 7,61 they end on column 80, and the cursor wraps to 8,1.
  const Case cases[] = {
      {5, 70, 20, {6, 1}, {6, 21}, false},    // does not fit: moves whole to the next line
      {7, 61, 20, {7, 61}, {8, 1}, false},    // fits exactly: wraps to the next row
      {10, 5, 90, {10, 5}, {11, 15}, false},  // longer than a line: no move, wraps
      {24, 1, 80, {24, 1}, {24, 1}, true},    // fills row 24: the scroll is owed
      {25, 1, 80, {25, 1}, {24, 1}, true},    // fills row 25: same
      {3, 1, 80, {3, 1}, {4, 1}, false},
  };
  for (const Case& c : cases) {
    Console console;
    console.locate(c.row, c.column, 0);
    print(console, std::string(static_cast<std::size_t>(c.length), 'x'));
    EXPECT_EQ(console.at(c.first_cell.row, c.first_cell.column).glyph, 'x') << c.row << "," << c.column;
    EXPECT_EQ(console.cursor(), c.cursor) << c.row << "," << c.column << " len " << c.length;
    EXPECT_EQ(console.scroll_pending(), c.pending) << c.row << "," << c.column;
  }
}

TEST(PrintText, NinetyCharactersSplitSeventySixAndFourteen) {
  Console console;
  console.locate(10, 5, 0);
  print(console, std::string(90, 'x'));
  // From column 5 the row holds 80 - 5 + 1 = 76 characters, and the other 14 go on row 11.
  EXPECT_EQ(row_text(console, 10, 5, 80), std::string(76, 'x'));
  EXPECT_EQ(row_text(console, 11, 1, 14), std::string(14, 'x'));
  EXPECT_EQ(console.at(11, 15).glyph, ' ');
}

TEST(PrintText, ExactFitThenNewLineSkipsARow) {
  Console console;
  console.locate(7, 61, 0);
  print(console, std::string(20, 'x'));
  // The exact fit already left the cursor at 8,1, so new_line moves it down a second row.
  new_line(console);
  EXPECT_EQ(console.cursor(), (Position{9, 1}));
}

TEST(PrintText, FullRow24ThenNewLineScrollsTwice) {
  Console console = numbered_rows();
  console.set_color(1, 7);
  console.locate(24, 1, 0);
  print(console, std::string(80, 'x'));
  EXPECT_EQ(console.at(1, 1).glyph, 'A');  // nothing scrolled yet
  // The owed scroll and new_line's own scroll make two. Row 1 holds old row 3, and the x row moves
  // from 24 to 22. The freed rows take 0x71 from set_color(1, 7).
  new_line(console);
  EXPECT_EQ(row_text(console, 22, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(console.at(23, 1), (Cell{' ', 0x71}));
  EXPECT_EQ(console.at(24, 80), (Cell{' ', 0x71}));
  EXPECT_EQ(console.at(1, 1).glyph, 'C');
  EXPECT_EQ(console.at(25, 1).glyph, 'Y');  // row 25 is outside the scroll region
  EXPECT_EQ(console.cursor(), (Position{24, 1}));
}

TEST(PrintText, FullRow23ThenNewLineScrollsOnce) {
  Console console = numbered_rows();
  console.locate(23, 1, 0);
  print(console, std::string(80, 'x'));
  EXPECT_EQ(console.cursor(), (Position{24, 1}));
  // Filling row 23 wraps to row 24 without owing a scroll, so new_line scrolls only once.
  new_line(console);
  EXPECT_EQ(console.cursor(), (Position{24, 1}));
  EXPECT_EQ(console.at(1, 1).glyph, 'B');
  EXPECT_EQ(row_text(console, 22, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(console.at(23, 1).glyph, 'X');  // old row 24
  EXPECT_EQ(console.at(24, 1).glyph, ' ');
  EXPECT_EQ(console.at(25, 1).glyph, 'Y');
}

TEST(PrintText, NoFitOnRow25ScrollsAndWritesOnRow24) {
  Console console = numbered_rows();
  console.locate(25, 75, 0);
  // Moving to the next row from row 25 is a scroll, and the text then goes on row 24.
  print(console, std::string(10, 'x'));
  EXPECT_EQ(row_text(console, 24, 1, 10), std::string(10, 'x'));
  EXPECT_EQ(console.at(1, 1).glyph, 'B');
  EXPECT_EQ(console.at(25, 1).glyph, 'Y');
  EXPECT_EQ(console.cursor(), (Position{24, 11}));
}

TEST(PrintText, EmptyTextChangesNothingEvenWithAScrollOwed) {
  Console console = numbered_rows();
  console.locate(24, 1, 0);
  print(console, std::string(80, 'x'));
  const Console before = console;
  // An empty text performs no owed scroll, so the whole Console, compared by value, must be
  // unchanged.
  print(console, "");
  EXPECT_EQ(console, before);
}

TEST(PrintText, ControlCodesAreGlyphs) {
  Console console;
  console.locate(3, 3, 0);
  // Control bytes are not interpreted: each one is a glyph and moves the cursor one column.
  print(console, "\r\n\a\b\t");
  EXPECT_EQ(row_text(console, 3, 3, 7), "\r\n\a\b\t");
  EXPECT_EQ(console.cursor(), (Position{3, 8}));
}

TEST(PrintText, PendingScrollMakesTheFitRuleSkip) {
  // With a scroll owed the column counts as 0: an 80-character text is
  // written from column 1 of the fresh row 24 without an extra newline.
  Console console = numbered_rows();
  console.locate(24, 1, 0);
  print(console, std::string(80, 'x'));
  print(console, std::string(80, 'y'));
  EXPECT_EQ(row_text(console, 23, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(row_text(console, 24, 1, 80), std::string(80, 'y'));
  // Only the owed scroll happened, so row 1 shows old row 2.
  EXPECT_EQ(console.at(1, 1).glyph, 'B');
}

TEST(NewLine, ScrollUsesTheAttributeOfTheMoment) {
  Console console;
  console.set_color(4, 2);
  console.locate(24, 1, 0);
  print(console, "abc");
  console.set_color(1, 7);
  new_line(console);
  // Written cells keep their 0x24 attribute, and only the freed row takes the current 0x71.
  EXPECT_EQ(console.at(23, 1), (Cell{'a', 0x24}));
  EXPECT_EQ(console.at(24, 1), (Cell{' ', 0x71}));
}

TEST(FormatNumber, PrintFormat) {
  struct Case {
    float value;
    const char* text;
  };
  // Non-negative values get a leading space, and every value gets a trailing one. A zero before
  // the point is dropped. A value needing more than seven digits takes the E form, as 12345678
  // becomes 1.234568E+7.
  const Case cases[] = {
      {2, " 2 "},           {31, " 31 "},         {-5, "-5 "},        {0, " 0 "},
      {100, " 100 "},       {2.5f, " 2.5 "},      {0.05f, " .05 "},   {1234567, " 1234567 "},
      {12345678, " 1.234568E+7 "}, {10000000, " 1E+7 "}, {0.00001234f, " 1.234E-5 "},
      {12345685, " 1.234569E+7 "},  // a 5 in the eighth place rounds up
      {9999999.5f, " 1E+7 "},       {0.1f, " .1 "},   {-0.5f, "-.5 "},   {1e20f, " 1E+20 "},
      {0.001f, " .001 "},           {0.0000001f, " .0000001 "}, {0.00000001f, " 1E-8 "},
  };
  for (const Case& c : cases) EXPECT_EQ(format_number(c.value), c.text) << c.value;
}

TEST(FormatNumber, NonFiniteRaisesSixAndWritesNothing) {
  Console console;
  console.locate(5, 5, 0);
  // Infinity and NaN each raise 6. The Console must then equal a fresh one placed at 5,5.
  for (float v : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    try {
      print_number(console, v);
      ADD_FAILURE() << "no error for " << v;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code(), 6);
    }
  }
  EXPECT_EQ(console, [] {
    Console c;
    c.locate(5, 5, 0);
    return c;
  }());
}

TEST(PrintNumber, ColourTestLine) {
  Console console;
  console.locate(15, 30, 0);
  print(console, "COLORED CODE =");
  print_number(console, 12);
  // The number follows the text directly with its spaces, so 14 + 4 = 18 columns run from 30 to
  // 47.
  EXPECT_EQ(row_text(console, 15, 30, 47), "COLORED CODE = 12 ");
  new_line(console);
  EXPECT_EQ(console.cursor(), (Position{16, 1}));
}

}  // namespace
}  // namespace console
