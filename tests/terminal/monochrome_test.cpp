// Terminals without colour: what terminfo says of them, how a cell looks
// without colour, and the renderer's bytes for a terminal that understands
// only what a VT100 does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "terminal/colours.h"
#include "terminal/renderer.h"
#include "terminal/terminal.h"
#include "terminal/terminfo.h"

namespace terminal {
namespace {

TEST(Terminfo, EntriesOfTheSystemsDatabase) {
  const std::optional<TerminfoEntry> vt100 = read_terminfo("vt100");
  ASSERT_TRUE(vt100.has_value());
  EXPECT_EQ(vt100->colours, 0);
  EXPECT_FALSE(vt100->back_colour_erase || vt100->erase_chars || vt100->cursor_visibility || vt100->absolute_column ||
               vt100->absolute_row);

  const std::optional<TerminfoEntry> xterm = read_terminfo("xterm-256color");
  ASSERT_TRUE(xterm.has_value());
  EXPECT_EQ(xterm->colours, 256);
  EXPECT_TRUE(xterm->back_colour_erase && xterm->erase_chars && xterm->cursor_visibility && xterm->absolute_column &&
              xterm->absolute_row);

  EXPECT_FALSE(read_terminfo("no-such-terminal-anywhere").has_value());
  EXPECT_FALSE(read_terminfo("").has_value());
  EXPECT_FALSE(read_terminfo(nullptr).has_value());
  // Reading one leaves no entry behind for the next.
  EXPECT_EQ(read_terminfo("vt100")->colours, 0);
}

TEST(Terminfo, ATerminalWithoutColourGetsOnlyWhatItsEntryLists) {
  struct Case {
    const char* term;
    const char* no_color;
    ColourMode colours;
    bool synchronized, cursor_visibility, erase_chars, osc_colours;
  };
  const Case cases[] = {
      {"vt100", nullptr, ColourMode::kMonochrome, false, false, false, false},
      {"vt220", nullptr, ColourMode::kMonochrome, false, true, true, false},
      {"xterm-256color", nullptr, ColourMode::k256, true, true, true, true},
      {"xterm-256color", "1", ColourMode::kMonochrome, true, true, true, false},
      {"linux", nullptr, ColourMode::k16, true, true, true, false},
      {"no-such-terminal-anywhere", nullptr, ColourMode::k256, true, true, true, true},
  };
  // The variables as they were, put back at the end.
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  std::vector<Saved> saved;
  for (const char* name : {"TERM", "COLORTERM", "NO_COLOR"}) {
    const char* value = std::getenv(name);
    saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    ASSERT_EQ(::setenv("TERM", c.term, 1), 0);
    ASSERT_EQ(::unsetenv("COLORTERM"), 0);
    ASSERT_EQ(c.no_color ? ::setenv("NO_COLOR", c.no_color, 1) : ::unsetenv("NO_COLOR"), 0);
    const TerminalKind kind = terminal_kind(TerminalOptions{});
    EXPECT_EQ(kind.colours, c.colours);
    EXPECT_EQ(kind.features.synchronized, c.synchronized);
    EXPECT_EQ(kind.features.cursor_visibility, c.cursor_visibility);
    EXPECT_EQ(kind.features.erase_chars, c.erase_chars);
    EXPECT_EQ(kind.osc_colours, c.osc_colours);
  }
  for (const Saved& variable : saved) {
    if (variable.value) {
      ::setenv(variable.name, variable.value->c_str(), 1);
    } else {
      ::unsetenv(variable.name);
    }
  }
}

TEST(Monochrome, BoldForBrightReverseWhereTheBackgroundIsLighter) {
  struct Case {
    int fg, bg;
    bool bold, reverse;
  };
  const Case cases[] = {
      {15, 1, true, false},   // bright white on blue
      {7, 0, false, false},   // the default
      {0, 7, false, true},    // black on light grey
      {1, 7, false, true},    // blue on light grey
      {14, 7, true, false},   // yellow is lighter than the grey
      {8, 7, true, true},     // dark grey on light grey
      {4, 0, false, false},   // red on black
      {0, 4, false, true},    // black on red
  };
  for (const Case& c : cases) {
    EXPECT_EQ(monochrome_look(c.fg, c.bg), (MonochromeLook{c.bold, c.reverse})) << c.fg << " on " << c.bg;
  }
  for (int bg = 0; bg < 16; ++bg) {
    const bool light = bg == 7 || bg >= 10;
    EXPECT_EQ(monochrome_blank(bg), (MonochromeLook{false, light})) << "blank on " << bg;
  }
}

TEST(Monochrome, AVt100FrameHasOnlyWhatItUnderstands) {
  console::Console console;
  console.set_color(15, 1);
  console.clear_screen();
  console.at(1, 1) = {'A', 0x1F};    // bright white on blue: bold
  console.at(1, 2) = {'B', 0x70};    // black on grey: reverse
  for (int column = 10; column <= 40; ++column) console.at(3, column) = {' ', 0x70};  // a grey bar
  console.at(3, 50) = {'C', 0x9F};   // blinking
  Renderer renderer(ColourMode::kMonochrome, BlinkMode::kTerminal);
  renderer.set_features({false, false, false, false, false});
  renderer.set_terminal_size(30, 100);
  const std::string frame = renderer.frame(console);
  for (const char* unknown : {"\x1b[?2026", "\x1b[?25", "X", "G", "\x1b]"}) {
    EXPECT_EQ(frame.find(unknown), std::string::npos) << unknown << " in " << frame;
  }
  EXPECT_NE(frame.find("\x1b[0;1mA\x1b[0;7mB"), std::string::npos) << frame;
  // The bar in reverse spaces, written: an erase would give the terminal's
  // own background.
  EXPECT_NE(frame.find("\x1b[0;7m" + std::string(31, ' ')), std::string::npos) << frame;
  EXPECT_NE(frame.find("\x1b[0;1;5mC"), std::string::npos) << frame;

  const std::string leaving = renderer.leave(console) + renderer.leave_modes();
  for (const char* unknown : {"\x1b[?2026", "\x1b[?25", "\x1b]"}) {
    EXPECT_EQ(leaving.find(unknown), std::string::npos) << unknown << " in " << leaving;
  }
  EXPECT_EQ(renderer.leave_modes(), "\x1b[0m\x1b[?7h\x1b>");
  Renderer xterm_like(ColourMode::k256, BlinkMode::kSelf);
  EXPECT_EQ(xterm_like.leave_modes(), kLeaveModes);
}

}  // namespace
}  // namespace terminal
