// The module's screen read back: what the terminal renderer writes for a
// console, interpreted by libvterm and turned into cells again, must draw
// the same picture.
#include "session/vterm_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "raster/raster.h"
#include "terminal/key_decoder.h"
#include "terminal/renderer.h"

namespace session {
namespace {

using console::BlinkPhase;

// Screens that hold every glyph in every attribute, blinking or not, each
// with another border colour.
std::vector<console::Console> test_screens() {
  std::vector<console::Console> screens;
  for (int n = 0; n < 24; ++n) {
    console::Console screen;
    for (int row = 1; row <= console::kRows; ++row) {
      for (int column = 1; column <= console::kColumns; ++column) {
        const int i = (row - 1) * console::kColumns + (column - 1) + n * 2000;
        screen.at(row, column) =
            console::Cell{static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>((i / 256 + i * 7) % 256)};
      }
    }
    screen.set_border_colour(n % 16);
    screens.push_back(screen);
  }
  return screens;
}

int differing_pixels(const raster::Image& a, const raster::Image& b) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) count += a.at(x, y) != b.at(x, y);
  }
  return count;
}

TEST(VtermConsole, RendererOutputReadsBackToTheSamePicture) {
  const std::vector<console::Console> screens = test_screens();
  for (terminal::BlinkMode mode : {terminal::BlinkMode::kSelf, terminal::BlinkMode::kTerminal}) {
    terminal::Renderer renderer(terminal::ColourMode::kTrueColour, mode);
    renderer.set_terminal_size(console::kRows, console::kColumns);
    // Start from a screen the module never draws over, as after a hand-over.
    console::Console handed;
    handed.set_border_colour(3);
    VtermConsole read_back(handed);
    for (std::size_t i = 0; i < screens.size(); ++i) {
      for (BlinkPhase phase : {BlinkPhase::kVisible, BlinkPhase::kHidden}) {
        const std::string& frame = renderer.frame(screens[i], phase);
        read_back.feed(frame);
        // With the program's own blinking the frame shows the phase; the
        // terminal's blinking leaves the phase to the display.
        const BlinkPhase shown = mode == terminal::BlinkMode::kSelf ? BlinkPhase::kVisible : phase;
        const int differing = differing_pixels(raster::render_screen(read_back.console(), shown),
                                               raster::render_screen(screens[i], phase));
        EXPECT_EQ(differing, 0) << "screen " << i << ", phase " << static_cast<int>(phase)
                                << (mode == terminal::BlinkMode::kSelf ? " (self)" : " (terminal)");
        EXPECT_EQ(read_back.console().border_colour(), screens[i].border_colour());
      }
    }
  }
}

TEST(VtermConsole, HandedOverScreenStaysUntilDrawnOver) {
  console::Console handed;
  handed.set_color(14, 4, 2);
  handed.clear_screen();
  handed.at(10, 10) = console::Cell{'X', 0x9E};
  VtermConsole read_back(handed);
  EXPECT_EQ(read_back.console(), handed);

  // One cell written in 24-bit colour; the rest stays as handed over.
  read_back.feed(std::string_view("\x1b[1;1H\x1b[38;2;85;255;85;48;2;0;0;170mA"));
  EXPECT_EQ(read_back.console().at(1, 1), (console::Cell{'A', 0x1A}));
  EXPECT_EQ(read_back.console().at(10, 10), (console::Cell{'X', 0x9E}));
  EXPECT_EQ(read_back.console().at(1, 2), handed.at(1, 2));
  // Only the cells drawn change, though others lie between them.
  read_back.feed(std::string_view("\x1b[10;5HY\x1b[10;15HZ"));
  EXPECT_EQ(read_back.console().at(10, 5).glyph, 'Y');
  EXPECT_EQ(read_back.console().at(10, 10), (console::Cell{'X', 0x9E}));
  EXPECT_EQ(read_back.console().at(10, 15).glyph, 'Z');

  // Border colours through the default background, and back to black.
  read_back.feed(std::string_view("\x1b]11;rgb:aa/55/00\x1b\\"));
  EXPECT_EQ(read_back.console().border_colour(), 6);
  read_back.feed(std::string_view("\x1b]11;rgb:ffff/5555/ffff\x07"));
  EXPECT_EQ(read_back.console().border_colour(), 13);
  read_back.feed(std::string_view("\x1b]111\x1b\\"));
  EXPECT_EQ(read_back.console().border_colour(), 0);

  // ANSI colour numbers are PC colours in another order; glyphs of code
  // page 437 come back as their codes.
  read_back.feed(std::string_view("\x1b[2;1H\x1b[0;31;46m\xe2\x95\x94\x1b[5;94;41m\xe2\x98\xba"));
  EXPECT_EQ(read_back.console().at(2, 1), (console::Cell{201, 0x34}));
  EXPECT_EQ(read_back.console().at(2, 2), (console::Cell{1, 0xC9}));
}

// A scroll moves what is on the screen, cells the module never drew among
// them, and cells drawn in the same piece of output go along.
TEST(VtermConsole, AScrollMovesTheCellsAsTheyAre) {
  console::Console handed;
  handed.at(3, 3) = console::Cell{'H', 0x1F};
  handed.at(1, 1) = console::Cell{'T', 0x1F};
  VtermConsole read_back(handed);
  read_back.feed(std::string_view("\x1b[5;1HX\x1b[25;1H\nY"));
  EXPECT_EQ(read_back.console().at(2, 3), (console::Cell{'H', 0x1F}));
  EXPECT_EQ(read_back.console().at(3, 3).glyph, ' ');
  EXPECT_EQ(read_back.console().at(4, 1).glyph, 'X');
  EXPECT_EQ(read_back.console().at(5, 1).glyph, ' ');
  EXPECT_EQ(read_back.console().at(25, 1).glyph, 'Y');
  EXPECT_EQ(read_back.console().at(1, 1).glyph, ' ') << "the top row scrolled off";
  // Down within a region, and characters deleted in a row.
  read_back.feed(std::string_view("\x1b[2;10r\x1b[2;1H\x1bM\x1b[r\x1b[25;1H\x1b[P"));
  EXPECT_EQ(read_back.console().at(3, 3), (console::Cell{'H', 0x1F}));
  EXPECT_EQ(read_back.console().at(25, 1).glyph, ' ');
}

TEST(VtermConsole, RestartedReadsAsANewOne) {
  console::Console handed;
  handed.at(3, 3) = console::Cell{'H', 0x1F};
  // Left in the middle of everything: a sequence, a string, a character,
  // colours, a scroll region, the cursor moved and a query unanswered.
  VtermConsole used{console::Console()};
  used.feed(std::string_view("\x1b[5;10r\x1b[7;7H\x1b[1;31;44mX\x1b[6n\x1b[3;4\x1b]11;rgb:aa/00\xe2\x94"));
  used.restart(handed);
  EXPECT_EQ(used.console(), handed);
  EXPECT_EQ(used.take_replies(), "");
  VtermConsole fresh(handed);
  const std::string_view after("m\x1b[20;1HA\nB\x1b[6n");
  used.feed(after);
  fresh.feed(after);
  EXPECT_EQ(used.console(), fresh.console());
  EXPECT_EQ(used.take_replies(), fresh.take_replies());
}

TEST(VtermConsole, QueriesAreAnswered) {
  VtermConsole read_back{console::Console()};
  read_back.feed(std::string_view("\x1b[3;7H\x1b[6n"));
  EXPECT_EQ(read_back.take_replies(), "\x1b[3;7R");
  EXPECT_EQ(read_back.take_replies(), "");
}

TEST(TerminalBytesOfKey, EveryCodeDecodesToItself) {
  std::string all;
  std::vector<std::uint8_t> expected;
  for (int code = 0; code < 256; ++code) {
    const std::string bytes = terminal_bytes_of_key(static_cast<std::uint8_t>(code));
    terminal::KeyDecoder decoder;
    std::vector<std::uint8_t> keys;
    decoder.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), keys);
    EXPECT_FALSE(decoder.pending()) << code;
    EXPECT_EQ(keys, std::vector<std::uint8_t>{static_cast<std::uint8_t>(code)}) << code;
    all += bytes;
    expected.push_back(static_cast<std::uint8_t>(code));
  }
  // All in one stream, as keys typed ahead arrive: none runs into the next.
  terminal::KeyDecoder decoder;
  std::vector<std::uint8_t> keys;
  decoder.feed(std::span(reinterpret_cast<const std::uint8_t*>(all.data()), all.size()), keys);
  EXPECT_EQ(keys, expected);
}

}  // namespace
}  // namespace session
