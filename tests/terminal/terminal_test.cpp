/*
 * Tests the terminal side. is_background_colour must accept only well-formed colour replies.
 * closing_bytes, run after a Renderer drew a frame with blink hidden, must repaint blinking text
 * steadily and erase only outside the 80 x 25 picture. It must also reset the pen before putting
 * the cursor back and showing it. The helper controls splits the bytes into CSI sequences, each
 * tagged with the cursor position, so erases can be checked by where they land.
 */
#include "terminal/terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "terminal/renderer.h"

namespace terminal {
namespace {

// Accepted: "rgb:" with three components, or "rgba:" with four, each 1-4 hex digits in any letter
// case, or '#' with 3, 6 or 12 digits. Refused: a missing, empty or non-hex component, a wrong
// component count, an upper-case prefix, 5 or 13 digits, an over-long component, trailing bytes
// and junk.
TEST(BackgroundColour, OnlyAColourIsTakenFromTheReply) {
  struct Case {
    std::string reply;
    bool colour;
  };
  const Case cases[] = {
      {"rgb:1e1e/1e1e/1e1e", true},
      {"rgb:ff/00/a", true},
      {"rgb:F/FfF/0000", true},
      {"rgba:0000/0000/0000/ffff", true},
      {"#1e1e1e", true},
      {"#abc", true},
      {"#000011112222", true},
      {"", false},
      {"rgb:", false},
      {"rgb:12/34", false},
      {"rgb:1/2/3/4", false},
      {"rgb:12345/0/0", false},
      {"rgb:/00/00", false},
      {"rgb:00/00/", false},
      {"rgb:0g/00/00", false},
      {"rgba:00/00/00", false},
      {"RGB:00/00/00", false},
      {"#12345", false},
      {"#1234567890abc", false},
      {"rgb:" + std::string(300, 'f') + "/0000/0000", false},
      {"rgb:00/00/00\x1b]0;title", false},
      {std::string(400, 'x'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_background_colour(c.reply), c.colour) << c.reply;
  }
}

// The control sequences (CSI ... final) in the bytes, each with the cursor
// position (CUP) last set before it; {0, 0} when none was.
struct Control {
  std::string sequence;
  int row = 0, column = 0;
};

// Finds each ESC [, then skips bytes outside 0x40-0x7E (parameters and intermediates) up to the
// final byte. A CUP updates the running position before its own entry is pushed.
std::vector<Control> controls(std::string_view bytes) {
  std::vector<Control> found;
  int row = 0, column = 0;
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
    // A sequence cut off by the end of the bytes ends the scan without being recorded.
    if (end >= bytes.size()) break;
    const std::string sequence(bytes.substr(at, end + 1 - at));
    if (sequence.back() == 'H') {
      const std::size_t semicolon = sequence.find(';');
      // For "\x1b[20;5H" the semicolon is at index 4, so the row is stoi("20") = 20, and the
      // column is stoi("5H") = 5 because stoi stops at the 'H'. A bare "\x1b[H" gives 1,1.
      row = semicolon == std::string::npos ? 1 : std::stoi(sequence.substr(2, semicolon - 2));
      column = semicolon == std::string::npos ? 1 : std::stoi(sequence.substr(semicolon + 1));
    }
    found.push_back({sequence, row, column});
  }
  return found;
}

TEST(ClosingBytes, ShowThePictureSteadyEraseNothingInsideAndGiveTheCursorBack) {
  // One size matches the 80 x 25 console exactly and one is larger, so erasing outside the picture
  // happens only in the second.
  for (const auto& [rows, columns] : {std::pair{25, 80}, std::pair{30, 100}}) {
    SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
    console::Console console;
    console.set_color(14, 1, 4);
    console.clear_screen();
    console.at(12, 40) = {3, static_cast<std::uint8_t>(0x80 | 0x1E)};  // a blinking yellow heart on blue
    // The bottom-right cell makes the last row and column of the picture hold drawn text.
    console.at(25, 80) = {'Z', 0x1E};
    console.set_cursor({20, 5});
    Renderer renderer(ColourMode::kTrueColour, BlinkMode::kSelf);
    renderer.set_terminal_size(rows, columns);
    // With blink hidden the heart is absent from this frame, so closing_bytes must draw it itself.
    renderer.frame(console, console::BlinkPhase::kHidden);  // the blinking B hidden

    const std::string bytes = closing_bytes(renderer, console);
    // The blinking text shown, steady.
    EXPECT_NE(bytes.find("\u2665"), std::string::npos) << "the blinking text is not shown";
    // No SGR 5, so nothing is left blinking once the program is gone.
    EXPECT_EQ(bytes.find("\x1b[5m"), std::string::npos);
    EXPECT_TRUE(bytes.ends_with(kLeaveModes)) << bytes;

    // Erases only outside 80 x 25: right of column 80 on the screen's rows,
    // and from row 26 down.
    int outside = 0;
    for (const Control& c : controls(bytes)) {
      const char final = c.sequence.back();
      // Only a bare erase-to-end-of-line at column 81 of rows 1-25, or a bare erase-below at row
      // 26 column 1, is allowed. Any other erase, delete, insert or scroll final fails the test.
      if (final == 'K' && c.sequence == "\x1b[K" && c.column == 81 && c.row >= 1 && c.row <= 25) {
        ++outside;
      } else if (final == 'J' && c.sequence == "\x1b[J" && c.row == 26 && c.column == 1) {
        ++outside;
      } else {
        EXPECT_TRUE(std::string_view("JKXPML@ST").find(final) == std::string_view::npos)
            << "an erase or scroll at " << c.row << "," << c.column << ": " << c.sequence.substr(1);
      }
    }
    // For 100 x 30 that is 25 line erases plus one erase below, 26 in all; at 80 x 25 nothing lies
    // outside.
    EXPECT_EQ(outside, columns > 80 ? 25 + 1 : 0);

    // The pen reset after the last cell drawn, the cursor at the console's
    // cursor and shown.
    const std::size_t cursor = bytes.rfind("\x1b[20;5H\x1b[?25h");
    ASSERT_NE(cursor, std::string::npos) << bytes;
    EXPECT_NE(bytes.rfind("\x1b[0m", cursor), std::string::npos);
    // No foreground or background colour is set after the final cursor move, so the terminal is
    // left with the reset pen.
    EXPECT_EQ(bytes.find("\x1b[38", cursor), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b[48", cursor), std::string::npos);
  }
}

}  // namespace
}  // namespace terminal
