/*
 * Tests the Renderer, which turns a console::Console screen of glyph and attribute cells into
 * terminal escape bytes. Each frame() call compares the screen with what it last sent and writes
 * only the difference, wrapped in synchronized-output brackets, so the order of frames within a
 * test matters. Setters for size, background colour erase and OSC 11 decide which sequences a
 * frame may use; invalidate(), a new size, too_small() and leave() make the next frame repaint
 * everything. too_small(), leave() and background_restore() hand the terminal its own colours
 * back. Small helpers strip the brackets and count sequences so expectations can be written as
 * exact byte strings.
 */
#include "terminal/renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/screen.h"

namespace terminal {
namespace {

// DEC private mode 2026 set and reset; every non-empty frame checked through body() must start and
// end with them.
constexpr std::string_view kBegin = "\x1b[?2026h";
constexpr std::string_view kEnd = "\x1b[?2026l";

// The frame's bytes without the synchronized-output brackets.
std::string body(const std::string& frame) {
  // A failed expectation only marks the test failed; the size check then keeps substr from running
  // past a frame too short to hold both brackets, such as "", which is returned unchanged.
  EXPECT_TRUE(frame.starts_with(kBegin) && frame.ends_with(kEnd)) << frame;
  if (frame.size() < kBegin.size() + kEnd.size()) return frame;
  return frame.substr(kBegin.size(), frame.size() - kBegin.size() - kEnd.size());
}

// Each search resumes one byte after the last hit, so overlapping matches count: count("aaa",
// "aa") is 2.
int count(std::string_view haystack, std::string_view needle) {
  int n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// The char goes through uint8_t so glyphs above 127 keep their code point rather than turning
// negative.
void put(console::Console& console, int row, int column, char glyph, std::uint8_t attribute) {
  console.at(row, column) = {static_cast<std::uint8_t>(glyph), attribute};
}

// Each attribute's SGR is scanned parameter by parameter: bold never appears, and any 38;5;n or
// 48;5;n has n of 16 or more.
TEST(ColourMapping, FramesNeverUseBoldOrTheThemesFirstSixteenIndices) {
  // Every attribute once, in every mode: no SGR 1 and no 38;5 / 48;5 below 16.
  for (ColourMode mode : {ColourMode::kTrueColour, ColourMode::k256, ColourMode::k16}) {
    console::Console console;
    // Cells fill rows 1 to 4 in order: i = 255 lands on row 4, column 16.
    for (int i = 0; i < 256; ++i) console.at(i / 80 + 1, i % 80 + 1) = {'A', static_cast<std::uint8_t>(i)};
    Renderer renderer(mode, BlinkMode::kTerminal);
    renderer.set_terminal_size(25, 80);
    const std::string frame = renderer.frame(console);
    for (std::size_t at = frame.find("\x1b["); at != std::string::npos; at = frame.find("\x1b[", at + 1)) {
      // Parameters are only digits, semicolons and '?', so the first letter the renderer uses as a
      // final byte ends the sequence; only 'm' sequences are checked further.
      const std::size_t end = frame.find_first_of("ABCDGHJKXdhlm", at + 2);
      ASSERT_NE(end, std::string::npos);
      if (frame[end] != 'm') continue;
      const std::string params = frame.substr(at + 2, end - at - 2);
      std::size_t p = 0;
      // Using <= lets the last parameter, or an empty parameter list, be read once; q falls back
      // to the string's end when no ';' is left.
      while (p <= params.size()) {
        const std::size_t q = std::min(params.find(';', p), params.size());
        const std::string param = params.substr(p, q - p);
        EXPECT_NE(param, "1") << params;
        if ((param == "38" || param == "48") && params.compare(q, 3, ";5;") == 0) {
          // stoi stops at the next ';': for "38;5;231;48;5;19" the substring "231;48;5;19" gives
          // 231.
          EXPECT_GE(std::stoi(params.substr(q + 3)), 16) << params;
        }
        // Past the last parameter p exceeds the size and the loop ends.
        p = q + 1;
      }
    }
  }
}

// The constructor sends the first full frame, so each test's frame() shows only what the test
// itself changed on the blank screen.
class FrameTest : public ::testing::Test {
 protected:
  FrameTest() : renderer(ColourMode::k256, BlinkMode::kSelf) {
    renderer.set_terminal_size(25, 80);
    first = renderer.frame(console);
  }
  console::Console console;  // 2000 blanks in 0x07
  Renderer renderer;
  std::string first;
};

TEST_F(FrameTest, NothingChangedSendsNothing) {
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(renderer.frame(console), "");
  // No cell has the blink bit, so the hidden phase has nothing different to draw either.
  EXPECT_EQ(renderer.frame(console, console::BlinkPhase::kHidden), "");  // nothing blinks
  // Blanks look the same whatever their foreground: still nothing to send.
  for (int column = 1; column <= 80; ++column) console.at(3, column).attribute = 0x0C;
  // A NUL glyph in the default colour is expected to look like the blank already there.
  put(console, 4, 4, '\0', 0x07);
  EXPECT_EQ(renderer.frame(console), "");
}

TEST_F(FrameTest, ABlankScreenIsOneEraseBelow) {
  // Cursor hidden, black default background, the pen reset to black, ED.
  EXPECT_EQ(body(first), "\x1b[?25l\x1b]11;rgb:00/00/00\x1b\\\x1b[H\x1b[0;48;5;16m\x1b[J");
}

TEST_F(FrameTest, TheScreensBlankEndIsErasedInOneGo) {
  // 0x17 is background 1 and foreground 7, sent as 256-colour indices 19 and 248; the cursor is
  // still at home after the first frame, so no move comes first.
  console.set_current_attribute(0x17);
  console.clear_screen();
  put(console, 2, 5, 'H', 0x17);
  put(console, 2, 6, 'I', 0x17);
  // Row 1 by EL, four spaces (cheaper than ECH and a move), the text, then
  // ED for everything after it.
  EXPECT_EQ(body(renderer.frame(console)), "\x1b[48;5;19m\x1b[K\r\n    \x1b[38;5;248mHI\x1b[J");
}

TEST_F(FrameTest, EachChangedCellCostsOnlyItsMoveColourAndGlyph) {
  struct Step {
    int row, column;
    char glyph;
    std::uint8_t attribute;
    const char* bytes;
  };
  // Each step is one frame after one more cell, so its bytes depend on where the step before left
  // the cursor and the pen: after 11,5 the pen is blue, so 5,80 must reset the background to 16,
  // and the last step rewrites 'q' because "\rqs" is no longer than a move.
  const Step steps[] = {
      {10, 40, 'X', 0x07, "\x1b[10;40H\x1b[38;5;248mX"},
      {10, 41, 'Y', 0x07, "Y"},                         // the adjacent cell: no move
      {10, 43, 'Z', 0x07, " Z"},                        // a one-cell gap written over
      {10, 1, 'A', 0x07, "\rA"},                        // back to column 1
      {11, 1, 'B', 0x1F, "\r\n\x1b[38;5;231;48;5;19mB"},  // next row
      {11, 5, 'C', 0x9F, "\x1b[5GC"},                   // blue pen cannot write the black gap
      {5, 80, '#', 0x07, "\x1b[5;80H\x1b[38;5;248;48;5;16m#"},
      {5, 79, '$', 0x07, "\b$"},    // the cursor stayed on column 80
      {6, 1, 'q', 0x07, "\r\nq"},
      {6, 3, 'r', 0x07, " r"},
      {6, 2, 's', 0x07, "\rqs"},
  };
  for (const Step& step : steps) {
    put(console, step.row, step.column, step.glyph, step.attribute);
    EXPECT_EQ(body(renderer.frame(console)), step.bytes) << step.row << "," << step.column;
  }
}

TEST_F(FrameTest, SeveralChangesShareOneFrameAndOneColourChange) {
  const std::string text = "HELLO";
  // 0x4E is background 4 and foreground 14, sent as 124 and 227; from the home cursor "\r\n"
  // reaches row 2, CUF 9 column 10, and after HELLO at column 15, CUF 5 column 20.
  for (int i = 0; i < 5; ++i) put(console, 2, 10 + i, text[static_cast<std::size_t>(i)], 0x4E);
  put(console, 2, 20, 'W', 0x4E);
  EXPECT_EQ(body(renderer.frame(console)), "\r\n\x1b[9C\x1b[38;5;227;48;5;124mHELLO\x1b[5CW");
}

TEST_F(FrameTest, ColoursSideBySideOnEveryRowAreDrawnOneColourAtATime) {
  // A frame and a box, as the title screen has them: row by row would
  // change colour twice on every row (about 40 bytes each time).
  for (int row = 1; row <= 25; ++row) {
    put(console, row, 1, '#', 0x1E);
    for (int column = 2; column <= 79; ++column) put(console, row, column, '=', 0x4F);
    put(console, row, 80, '#', 0x1E);
  }
  const std::string frame = body(renderer.frame(console));
  int colour_changes = 0;
  for (std::size_t at = frame.find("\x1b["); at != std::string::npos; at = frame.find("\x1b[", at + 1)) {
    const std::size_t end = frame.find_first_of("ABCDGHJKXdhlm", at + 2);
    ASSERT_NE(end, std::string::npos);
    colour_changes += frame[end] == 'm' ? 1 : 0;
  }
  // One SGR for all the '#' cells and one for all the '=' cells, whichever comes first.
  EXPECT_EQ(colour_changes, 2) << frame;
  // The 2000 glyphs, a move of a few bytes per row and colour, two SGR.
  EXPECT_LT(frame.size(), 2400u);
  // The cells drawn are now known, so repeating the frame sends nothing.
  EXPECT_EQ(renderer.frame(console), "");
}

TEST_F(FrameTest, BlankRunsAreErasedWhereThatIsCheaper) {
  struct Case {
    int from, to;  // columns of row 12 turned blue
    const char* bytes;
  };
  // A run reaching the row's end is one EL (the full row needs no column in CUP); 10 to 50 is ECH
  // of 50 - 10 + 1 = 41; three spaces cost less than "\x1b[3X" and are written.
  const Case cases[] = {
      {1, 80, "\x1b[12H\x1b[48;5;19m\x1b[K"},
      {30, 80, "\x1b[12;30H\x1b[48;5;19m\x1b[K"},
      {10, 50, "\x1b[12;10H\x1b[48;5;19m\x1b[41X"},
      {10, 12, "\x1b[12;10H\x1b[48;5;19m   "},
  };
  for (const Case& c : cases) {
    // A fresh screen and renderer per case, each with its first frame sent, so only row 12
    // differs.
    console::Console blank;
    Renderer r(ColourMode::k256, BlinkMode::kSelf);
    r.set_terminal_size(25, 80);
    r.frame(blank);
    for (int column = c.from; column <= c.to; ++column) put(blank, 12, column, ' ', 0x17);
    EXPECT_EQ(body(r.frame(blank)), c.bytes) << c.from << "-" << c.to;
  }
}

// Without background colour erase an erase would show the terminal's default background, so every
// blank is a written space: 25 x 80 = 2000.
TEST_F(FrameTest, WithoutBackgroundColourEraseBlanksAreWritten) {
  Renderer r(ColourMode::k256, BlinkMode::kSelf);
  r.set_background_colour_erase(false);
  r.set_terminal_size(25, 80);
  const std::string full = r.frame(console);
  EXPECT_EQ(count(full, "\x1b[K"), 0);
  EXPECT_EQ(count(full, "X"), 0);
  EXPECT_EQ(count(full, " "), 2000);
  for (int column = 1; column <= 80; ++column) put(console, 12, column, ' ', 0x17);
  EXPECT_EQ(body(r.frame(console)), "\x1b[12H\x1b[48;5;19m" + std::string(80, ' '));
}

TEST(Frame, WithoutAKnownWidthTheLineIsNeverErasedToItsEnd) {
  // The terminal may be wider than 80 columns: EL would reach past the screen.
  console::Console console;
  Renderer renderer(ColourMode::k256, BlinkMode::kSelf);
  // No set_terminal_size here, so each of the 25 rows is cleared by ECH 80, which stops at column
  // 80 however wide the terminal is.
  const std::string full = renderer.frame(console);
  EXPECT_EQ(count(full, "\x1b[K"), 0);
  EXPECT_EQ(count(full, "\x1b[80X"), 25);
}

TEST_F(FrameTest, AfterAGlyphThatMayBeDrawnWideTheNextCellIsAddressed) {
  struct Case {
    std::uint8_t glyph;
    const char* bytes;
  };
  // Glyphs 1, 3 and 19 are sent as the UTF-8 of the symbols shown; after them CHA 11 puts the
  // cursor where it belongs in case the terminal drew two columns, while after 176 the next glyph
  // follows directly.
  const Case cases[] = {
      {1, "\x1b[3;10H\x1b[38;5;248m\xe2\x98\xba\x1b[11Gx"},   // ☺
      {3, "\x1b[3;10H\x1b[38;5;248m\xe2\x99\xa5\x1b[11Gx"},   // ♥
      {19, "\x1b[3;10H\x1b[38;5;248m\xe2\x80\xbc\x1b[11Gx"},  // ‼
      {176, "\x1b[3;10H\x1b[38;5;248m\xe2\x96\x91x"},          // ░ is safe
  };
  for (const Case& c : cases) {
    console::Console fresh;
    Renderer r(ColourMode::k256, BlinkMode::kSelf);
    r.set_terminal_size(25, 80);
    r.frame(fresh);
    fresh.at(3, 10) = {c.glyph, 0x07};
    fresh.at(3, 11) = {'x', 0x07};
    EXPECT_EQ(body(r.frame(fresh)), c.bytes) << int(c.glyph);
  }
}

TEST_F(FrameTest, InvalidateRepaintsEverythingAsAtStart) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // The products wrap into uint8_t, giving a varied glyph and attribute in every cell.
      console.at(row, column) = {static_cast<std::uint8_t>(row * 7 + column), static_cast<std::uint8_t>(row * 13 + column * 3)};
    }
  }
  const std::string drawn = renderer.frame(console);
  EXPECT_FALSE(drawn.empty());
  EXPECT_EQ(renderer.frame(console), "");

  renderer.invalidate();
  const std::string again = renderer.frame(console);
  Renderer fresh(ColourMode::k256, BlinkMode::kSelf);
  fresh.set_terminal_size(25, 80);
  // After invalidate() the frame is byte for byte a new renderer's first frame.
  EXPECT_EQ(again, fresh.frame(console));
  EXPECT_TRUE(again.starts_with(std::string(kBegin) + "\x1b[?25l\x1b]11;"));
  EXPECT_EQ(renderer.frame(console), "");

  // A new size forgets the screen too; the same size does not.
  renderer.set_terminal_size(25, 80);
  EXPECT_EQ(renderer.frame(console), "");
  renderer.set_terminal_size(26, 80);
  EXPECT_NE(renderer.frame(console), "");
}

TEST(Blink, EachModeShowsTheBlinkingCellsItsOwnWay) {
  // Yellow on blue, blinking, at 5,5 on a blank black screen.
  struct Case {
    BlinkMode mode;
    console::BlinkPhase phase;
    const char* bytes;
  };
  // 0x9E is blink bit 0x80, background 1 and foreground 14: kSelf draws a blank in the blue
  // background in the hidden phase, kTerminal adds SGR 5 in both phases, kOff ignores the blink.
  const Case cases[] = {
      {BlinkMode::kSelf, console::BlinkPhase::kVisible, "\x1b[5;5H\x1b[38;5;227;48;5;19mA"},
      {BlinkMode::kSelf, console::BlinkPhase::kHidden, "\x1b[5;5H\x1b[48;5;19m "},
      {BlinkMode::kTerminal, console::BlinkPhase::kVisible, "\x1b[5;5H\x1b[38;5;227;48;5;19;5mA"},
      {BlinkMode::kTerminal, console::BlinkPhase::kHidden, "\x1b[5;5H\x1b[38;5;227;48;5;19;5mA"},
      {BlinkMode::kOff, console::BlinkPhase::kVisible, "\x1b[5;5H\x1b[38;5;227;48;5;19mA"},
      {BlinkMode::kOff, console::BlinkPhase::kHidden, "\x1b[5;5H\x1b[38;5;227;48;5;19mA"},
  };
  for (const Case& c : cases) {
    console::Console console;
    Renderer renderer(ColourMode::k256, c.mode);
    renderer.set_terminal_size(25, 80);
    renderer.frame(console);
    put(console, 5, 5, 'A', 0x9E);
    EXPECT_EQ(body(renderer.frame(console, c.phase)), c.bytes) << int(c.mode) << int(c.phase);
  }
}

TEST(Blink, SelfBlinkingSendsOnlyTheBlinkingCellsPerPhase) {
  console::Console console;
  console.set_color(15, 1);
  console.clear_screen();
  Renderer renderer(ColourMode::k256, BlinkMode::kSelf);
  renderer.set_terminal_size(25, 80);
  put(console, 10, 20, 'O', 0x9E);
  put(console, 10, 21, 'K', 0x9E);
  // Hiding or showing a blank changes nothing on screen, so this cell never appears in a phase
  // frame.
  put(console, 12, 1, ' ', 0x9E);  // a blinking blank shows no change
  renderer.frame(console, console::BlinkPhase::kVisible);

  // The pen is already yellow on blue: blanks, then the glyphs again.
  EXPECT_EQ(body(renderer.frame(console, console::BlinkPhase::kHidden)), "\b\b  ");
  EXPECT_EQ(renderer.frame(console, console::BlinkPhase::kHidden), "");
  EXPECT_EQ(body(renderer.frame(console, console::BlinkPhase::kVisible)), "\b\bOK");

}

TEST(Blink, ABlankInABlinkingColourIsJustABlank) {
  // A page cleared in a blinking colour over the same page cleared plainly.
  for (BlinkMode mode : {BlinkMode::kSelf, BlinkMode::kTerminal, BlinkMode::kOff}) {
    console::Console console;
    console.set_color(15, 1);
    console.clear_screen();
    Renderer renderer(ColourMode::k256, mode);
    renderer.set_terminal_size(25, 80);
    renderer.frame(console);
    console.set_color(30);
    console.clear_screen();
    EXPECT_EQ(renderer.frame(console, console::BlinkPhase::kVisible), "") << int(mode);
    EXPECT_EQ(renderer.frame(console, console::BlinkPhase::kHidden), "") << int(mode);
  }
}

TEST(Blink, TerminalBlinkIsSwitchedOffWithoutAReset) {
  console::Console console;
  Renderer renderer(ColourMode::k16, BlinkMode::kTerminal);
  renderer.set_terminal_size(25, 80);
  renderer.frame(console);
  put(console, 1, 1, 'A', 0x9E);
  put(console, 1, 2, 'B', 0x1E);
  // In 16-colour mode yellow and blue are 93 and 44; 'B' has the same colours without blink, so
  // only SGR 25 is needed, not SGR 0 and the colours again.
  EXPECT_EQ(body(renderer.frame(console)), "\x1b[93;44;5mA\x1b[25mB");
  // Erasing switches the blink off first, as the Linux console erases with it.
  put(console, 2, 1, 'C', 0x9E);
  for (int column = 2; column <= 80; ++column) put(console, 2, column, ' ', 0x9E);
  // Row 2 is 'C' blinking and then blanks with the blink attribute; SGR 25 comes before EL, since
  // a blank does not blink.
  EXPECT_EQ(body(renderer.frame(console)), "\r\n\x1b[5mC\x1b[25m\x1b[K");
}

TEST(Border, PaintedRightAndBelowAndSetAsDefaultBackground) {
  console::Console console;
  // A border colour of 1 on a 30 x 100 terminal: columns 81 to 100 of rows 1 to 25 are erased by
  // EL and rows 26 to 30 by ED, with OSC 11 making blue the default background too.
  console.set_color(7, 0, 1);
  Renderer renderer(ColourMode::k256, BlinkMode::kSelf);
  renderer.set_terminal_size(30, 100);
  const std::string b = body(renderer.frame(console));
  std::string border = "\x1b[?25l\x1b]11;rgb:00/00/aa\x1b\\\x1b[0;48;5;19m\x1b[1;81H\x1b[K";
  for (int row = 2; row <= 25; ++row) border += "\x1b[B\x1b[K";
  border += "\r\n\x1b[J";
  EXPECT_EQ(b.substr(0, border.size()), border);
  // The black rows must not erase into the blue border: 80 blanks by ECH.
  EXPECT_EQ(count(b, "\x1b[K"), 25);
  EXPECT_EQ(count(b, "\x1b[80X"), 25);

  // A new border colour: only the border is sent again.
  console.set_color({}, {}, 12);
  std::string red = "\x1b]11;rgb:ff/55/55\x1b\\\x1b[48;5;203m\x1b[1;81H\x1b[K";
  for (int row = 2; row <= 25; ++row) red += "\x1b[B\x1b[K";
  red += "\r\n\x1b[J";
  EXPECT_EQ(body(renderer.frame(console)), red);
  EXPECT_EQ(renderer.frame(console), "");
}

TEST(Border, RowsInTheBordersColourEraseRightThroughIt) {
  console::Console console;
  console.set_color(15, 1, 1);
  console.clear_screen();
  Renderer renderer(ColourMode::kTrueColour, BlinkMode::kSelf);
  renderer.set_terminal_size(25, 90);
  const std::string b = body(renderer.frame(console));
  // The rows are blue like the border, so EL on each row paints both at once and a single ED
  // clears everything below.
  EXPECT_EQ(count(b, "\x1b[K"), 25);  // the border
  EXPECT_EQ(count(b, "\x1b[J"), 1);   // all the rows
  EXPECT_EQ(count(b, "X"), 0);
  EXPECT_EQ(count(b, "m"), 1);  // one pen, the border's blue, for everything
}

TEST(Border, OscElevenOnlyWhereWantedAndPaintingOnlyWithAKnownSize) {
  struct Case {
    bool osc11;
    int rows, columns;
    bool expect_osc, expect_paint;
  };
  // OSC 11 follows set_osc11 alone; the border is painted only when a size larger than 25 x 80 is
  // known, so 25 x 80 gets no paint.
  const Case cases[] = {
      {true, 0, 0, true, false},
      {false, 0, 0, false, false},
      {false, 30, 100, false, true},
      {true, 25, 80, true, false},
  };
  for (const Case& c : cases) {
    console::Console console;
    console.set_color(7, 0, 4);
    Renderer renderer(ColourMode::k16, BlinkMode::kSelf);
    renderer.set_osc11(c.osc11);
    if (c.rows > 0) renderer.set_terminal_size(c.rows, c.columns);
    const std::string frame = renderer.frame(console);
    EXPECT_EQ(frame.find("\x1b]11;rgb:aa/00/00\x1b\\") != std::string::npos, c.expect_osc) << c.rows << c.osc11;
    EXPECT_EQ(frame.find("\x1b[41m") != std::string::npos || frame.find(";41m") != std::string::npos, c.expect_paint)
        << c.rows << c.osc11;
  }
}

TEST(TooSmall, SaysWhatToDoInTheTerminalsOwnColoursAndForcesARepaint) {
  console::Console console;
  console.set_color(15, 1, 1);
  Renderer renderer(ColourMode::k256, BlinkMode::kSelf);
  renderer.set_original_background("rgb:1e1e/1e1e/1e1e");
  renderer.set_terminal_size(30, 100);
  renderer.frame(console);  // the border colour is the window background now
  // too_small takes rows, columns and the number shown after "kill"; each line starts at column
  // (columns - length) / 2 + 1, e.g. (80 - 21) / 2 + 1 = 30, and the four lines start at row (24 -
  // 4) / 2 + 1 = 11.
  const std::string message = renderer.too_small(24, 80, 4321);
  EXPECT_TRUE(message.starts_with(kBegin) && message.ends_with(kEnd));
  // The terminal's own background back first, then its own colours.
  EXPECT_NE(message.find("\x1b]11;rgb:1e1e/1e1e/1e1e\x1b\\\x1b[?25l\x1b[0m\x1b[H\x1b[2J"), std::string::npos) << message;
  // Four lines centred in rows 11-14.
  EXPECT_NE(message.find("\x1b[11;30HTerminal size 80 x 24"), std::string::npos) << message;
  EXPECT_NE(message.find("\x1b[12;12HMake the window at least 80 x 25 and the opening goes on."), std::string::npos)
      << message;
  EXPECT_NE(message.find("\x1b[13;22HKeys typed meanwhile wait until then."), std::string::npos) << message;
  EXPECT_NE(message.find("\x1b[14;15HTo leave meanwhile: close the window, or kill 4321."), std::string::npos) << message;
  // Given back once: the way out has nothing more to give back until the
  // picture sets it again.
  EXPECT_EQ(renderer.background_restore(), "");
  Renderer fresh(ColourMode::k256, BlinkMode::kSelf);
  fresh.set_terminal_size(30, 100);
  // too_small forgets the screen: the next frame is a full first frame.
  EXPECT_EQ(renderer.frame(console), fresh.frame(console));
  EXPECT_NE(renderer.background_restore(), "");

  // A terminal narrower than the message gets it cut, never wrapped; one
  // of fewer rows the first lines.
  const std::string narrow = renderer.too_small(2, 10, 1);
  EXPECT_NE(narrow.find("\x1b[1;1HTerminal "), std::string::npos) << narrow;
  EXPECT_NE(narrow.find("\x1b[2;1HMake the w"), std::string::npos) << narrow;
  EXPECT_EQ(narrow.find("Terminal size"), std::string::npos);
  EXPECT_EQ(narrow.find("Keys"), std::string::npos);
}

TEST(Leave, ResetsRestoresAndShowsTheCursorAtTheConsoleCursor) {
  struct Case {
    bool frame_sent;
    const char* original;
    const char* bytes;
  };
  // Without a frame nothing changed the background, so no OSC is sent; after one, OSC 111 resets
  // it when no original is known and OSC 11 restores it when one is; the cursor is then put at the
  // console cursor and shown.
  const Case cases[] = {
      {false, "", "\x1b[0m\x1b[7;33H\x1b[?25h"},
      {true, "", "\x1b[0m\x1b]111\x1b\\\x1b[7;33H\x1b[?25h"},
      {true, "rgb:1e1e/1e1e/1e1e", "\x1b[0m\x1b]11;rgb:1e1e/1e1e/1e1e\x1b\\\x1b[7;33H\x1b[?25h"},
  };
  for (const Case& c : cases) {
    console::Console console;
    console.set_cursor({7, 33});
    Renderer renderer(ColourMode::kTrueColour, BlinkMode::kSelf);
    renderer.set_original_background(c.original);
    if (c.frame_sent) renderer.frame(console);
    EXPECT_EQ(renderer.leave(console), c.bytes);
    EXPECT_NE(renderer.frame(console), "") << "leave forgets the screen";
  }
}

TEST(Leave, TheBackgroundIsGivenBackOnceAndOnlyWhenChanged) {
  struct Case {
    const char* original;
    bool handed_over_changed;  // the program before a hand-over had set it
    bool frame_sent;
    const char* restore;
  };
  // A background set before a hand-over counts as changed even with no frame sent; every case
  // gives it back at most once.
  const Case cases[] = {
      {"", false, false, ""},
      {"rgb:1e1e/1e1e/1e1e", false, false, ""},
      {"", false, true, "\x1b]111\x1b\\"},
      {"rgb:1e1e/1e1e/1e1e", false, true, "\x1b]11;rgb:1e1e/1e1e/1e1e\x1b\\"},
      {"rgb:1e1e/1e1e/1e1e", true, false, "\x1b]11;rgb:1e1e/1e1e/1e1e\x1b\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.original) + (c.handed_over_changed ? " handed over" : "") +
                 (c.frame_sent ? " after a frame" : ""));
    console::Console console;
    Renderer renderer(ColourMode::kTrueColour, BlinkMode::kSelf);
    renderer.set_original_background(c.original, c.handed_over_changed);
    if (c.frame_sent) renderer.frame(console);
    EXPECT_EQ(renderer.background_restore(), c.restore);
    EXPECT_EQ(renderer.background_restore(), "") << "given back twice";
  }
}

TEST(Leave, GivesTheAreaAroundTheScreenBackToTheTerminalsBackground) {
  console::Console console;
  console.set_color(15, 1, 1);
  console.clear_screen();
  Renderer renderer(ColourMode::kTrueColour, BlinkMode::kSelf);
  // A 27 x 83 terminal leaves columns 81 to 83 of rows 1 to 25 and rows 26 and 27 outside the
  // screen.
  renderer.set_terminal_size(27, 83);
  renderer.frame(console);
  const std::string bytes = renderer.leave(console);
  // Attributes reset first, so that the erases use the default background.
  ASSERT_EQ(bytes.rfind("\x1b[0m", 0), 0u) << bytes;
  for (int row = 1; row <= 25; ++row) {
    const std::string erase = "\x1b[" + std::to_string(row) + ";81H\x1b[K";
    EXPECT_NE(bytes.find(erase), std::string::npos) << "row " << row << ": " << bytes;
  }
  // ED from row 26 clears the rows below the screen in one go.
  EXPECT_NE(bytes.find("\x1b[26;1H\x1b[J"), std::string::npos) << bytes;
}

}  // namespace
}  // namespace terminal
