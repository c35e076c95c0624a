// The colours a terminal is sent: the kind chosen from the environment, and
// the SGR of each palette colour in each kind.
#include "terminal/colours.h"

#include <gtest/gtest.h>

#include <string>

namespace terminal {
namespace {

// The cases fix which terminals get which colour mode: an unset TERM falls back to 256 colours, a
// "linux" TERM stays at 16 whatever COLORTERM says, and a TERM naming screen caps the mode at 256
// unless TMUX is set and not empty.
TEST(ColourModeFromEnv, PicksTheRichestModeTheTerminalShows) {
  // Values in the form screen and tmux set in STY and TMUX; the cases below pass them to mark a
  // session inside each.
  const char* kSty = "4321.pts-1.host";
  const char* kTmux = "/tmp/tmux-0/default,987,0";
  // Fields a case leaves out keep their defaults, so {"linux", nullptr} has STY, TMUX and NO_COLOR
  // unset and no terminfo colour count.
  struct Case {
    ColourEnvironment env;
    ColourMode mode;
  };
  // The environment fields come in the order term, colorterm, sty, tmux, no_color, terminfo
  // colours, as the failure message below prints them.
  const Case cases[] = {
      {{"xterm-256color", "truecolor"}, ColourMode::kTrueColour},
      {{"xterm-256color", "24bit"}, ColourMode::kTrueColour},
      {{"xterm-direct", nullptr}, ColourMode::kTrueColour},
      {{"foot-direct", ""}, ColourMode::kTrueColour},
      {{"xterm-256color", nullptr}, ColourMode::k256},
      {{"tmux-256color", "yes"}, ColourMode::k256},
      {{nullptr, nullptr}, ColourMode::k256},
      {{"linux", nullptr}, ColourMode::k16},
      {{"linux-16color", nullptr}, ColourMode::k16},
      {{"linux", "truecolor"}, ColourMode::k16},
      // GNU screen, with COLORTERM inherited from the terminal around it.
      {{"screen", "truecolor"}, ColourMode::k256},
      {{"screen.xterm-256color", "truecolor"}, ColourMode::k256},
      {{"screen.linux", nullptr}, ColourMode::k256},
      {{"screen-256color", "truecolor", kSty}, ColourMode::k256},
      {{"xterm-direct", nullptr, kSty}, ColourMode::k256},
      {{"tmux-256color", "truecolor", kSty, kTmux}, ColourMode::k256},  // tmux inside screen
      {{"screen", "truecolor", "", nullptr}, ColourMode::k256},
      // tmux, which names itself screen, passes 24-bit colours on itself.
      {{"screen", "truecolor", nullptr, kTmux}, ColourMode::kTrueColour},
      {{"screen-256color", "truecolor", nullptr, kTmux}, ColourMode::kTrueColour},
      {{"screen", nullptr, nullptr, kTmux}, ColourMode::k256},
      // Only screen's own names.
      {{"screenplay", "truecolor"}, ColourMode::kTrueColour},
      {{"screen", "truecolor", nullptr, ""}, ColourMode::k256},
      // NO_COLOR set and not empty: no colour, whatever the terminal shows.
      {{"xterm-256color", "truecolor", nullptr, nullptr, "1"}, ColourMode::kMonochrome},
      {{"linux", nullptr, nullptr, nullptr, "yes"}, ColourMode::kMonochrome},
      {{"xterm-256color", "truecolor", nullptr, nullptr, ""}, ColourMode::kTrueColour},
      // A terminfo entry without colour (a VT100); one with colour, or
      // none, leaves the choice to the variables; "dumb" and no TERM are
      // not judged by it.
      {{"vt100", nullptr, nullptr, nullptr, nullptr, 0}, ColourMode::kMonochrome},
      {{"vt220", "truecolor", nullptr, nullptr, nullptr, 0}, ColourMode::kMonochrome},
      {{"xterm-256color", nullptr, nullptr, nullptr, nullptr, 256}, ColourMode::k256},
      {{"ansi", nullptr, nullptr, nullptr, nullptr, 8}, ColourMode::k256},
      {{"no-such-terminal", "truecolor", nullptr, nullptr, nullptr, std::nullopt}, ColourMode::kTrueColour},
      {{"dumb", nullptr, nullptr, nullptr, nullptr, 0}, ColourMode::k256},
  };
  // Building a std::string from a null pointer is undefined, and "(unset)" also tells an unset
  // variable apart from an empty one in the message.
  auto text = [](const char* s) { return std::string(s != nullptr ? s : "(unset)"); };
  for (const Case& c : cases) {
    // An absent terminfo count prints as -1, so a failure shows whether the entry was missing or
    // reported 0 colours.
    EXPECT_EQ(colour_mode_from_env(c.env), c.mode) << "TERM " << text(c.env.term) << ", COLORTERM "
                                                   << text(c.env.colorterm) << ", STY " << text(c.env.sty)
                                                   << ", TMUX " << text(c.env.tmux) << ", NO_COLOR "
                                                   << text(c.env.no_color) << ", terminfo colours "
                                                   << c.env.terminfo_colours.value_or(-1);
  }
}

// Each row fixes one of the 16 palette colours in every mode: its 24-bit SGR, its xterm 256-colour
// index and its 16-colour codes.
TEST(ColourMapping, EveryPaletteColourInEveryMode) {
  struct Case {
    int colour;
    const char* true_fg;
    const char* true_bg;
    // In the xterm palette the cube index is 16 + 36r + 6g + b over the levels 0, 95, 135, 175,
    // 215, 255; colour 6 (170, 85, 0) takes levels 3, 1, 0, which gives 16 + 108 + 6 = 130.
    int index_256;
    // The palette number orders red and blue the other way round from ANSI: colour 1, blue, is 34
    // and colour 4, red, is 31; colours 8 to 15 use the bright codes 90 to 97 and 100 to 107.
    const char* fg16;
    const char* bg16;
  };
  const Case cases[] = {
      {0, "38;2;0;0;0", "48;2;0;0;0", 16, "30", "40"},
      {1, "38;2;0;0;170", "48;2;0;0;170", 19, "34", "44"},
      {2, "38;2;0;170;0", "48;2;0;170;0", 34, "32", "42"},
      {3, "38;2;0;170;170", "48;2;0;170;170", 37, "36", "46"},
      {4, "38;2;170;0;0", "48;2;170;0;0", 124, "31", "41"},
      {5, "38;2;170;0;170", "48;2;170;0;170", 127, "35", "45"},
      {6, "38;2;170;85;0", "48;2;170;85;0", 130, "33", "43"},
      {7, "38;2;170;170;170", "48;2;170;170;170", 248, "37", "47"},
      {8, "38;2;85;85;85", "48;2;85;85;85", 240, "90", "100"},
      {9, "38;2;85;85;255", "48;2;85;85;255", 63, "94", "104"},
      {10, "38;2;85;255;85", "48;2;85;255;85", 83, "92", "102"},
      {11, "38;2;85;255;255", "48;2;85;255;255", 87, "96", "106"},
      {12, "38;2;255;85;85", "48;2;255;85;85", 203, "91", "101"},
      {13, "38;2;255;85;255", "48;2;255;85;255", 207, "95", "105"},
      {14, "38;2;255;255;85", "48;2;255;255;85", 227, "93", "103"},
      {15, "38;2;255;255;255", "48;2;255;255;255", 231, "97", "107"},
  };
  for (const Case& c : cases) {
    // Tags every failure in this iteration with the palette number.
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(foreground_sgr(ColourMode::kTrueColour, c.colour), c.true_fg);
    EXPECT_EQ(background_sgr(ColourMode::kTrueColour, c.colour), c.true_bg);
    EXPECT_EQ(nearest_256(c.colour), c.index_256);
    // The 256-colour SGR must use the same index that nearest_256 returns, so the two cannot drift
    // apart.
    EXPECT_EQ(foreground_sgr(ColourMode::k256, c.colour), "38;5;" + std::to_string(c.index_256));
    EXPECT_EQ(background_sgr(ColourMode::k256, c.colour), "48;5;" + std::to_string(c.index_256));
    EXPECT_EQ(foreground_sgr(ColourMode::k16, c.colour), c.fg16);
    EXPECT_EQ(background_sgr(ColourMode::k16, c.colour), c.bg16);
  }
}

}  // namespace
}  // namespace terminal
