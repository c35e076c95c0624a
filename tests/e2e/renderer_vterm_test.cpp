// The renderer's frames fed into a terminal emulator: after every frame the
// emulator's cells must show the console's glyphs in the console's colours,
// and the area around the 80 x 25 screen the border colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/blink.h"
#include "console/errors.h"
#include "console/runtime.h"
#include "console/screen.h"
#include "headless/run.h"
#include "raster/palette.h"
#include "terminal/renderer.h"
#include "script/script.h"
#include "tests/e2e/pty_harness.h"

namespace terminal {
namespace {

using console::Cell;
using console::Console;

// The emulator as the terminal was before the program: autowrap off as the
// terminal session sets it, and leftovers of the shell.
class Emulator {
 public:
  Emulator(int rows, int columns) : screen_(rows, columns, false) {
    // What the terminal session sets up before the first frame.
    feed("\x1b[?7l");
    // Leftovers of the shell: text, colours, a cursor somewhere.
    feed("\x1b[1;33;45mleft over from the shell\x1b[3;70Hmore\x1b[0m\x1b[12;4H");
  }

  void feed(std::string_view bytes) { screen_.feed(bytes); }
  e2e::TerminalCell cell(int row, int column) const { return screen_.cell(row, column); }
  console::Position cursor() const { return screen_.cursor(); }
  bool cursor_visible() const { return screen_.cursor_visible(); }
  int rows() const { return screen_.rows(); }
  int columns() const { return screen_.columns(); }

 private:
  e2e::TerminalScreen screen_;
};

// A cell's foreground or background as the emulator holds it.
struct Shown {
  e2e::ColourSource source;
  int index;
  e2e::Rgb rgb;
};
Shown foreground(const e2e::TerminalCell& cell) { return {cell.fg_source, cell.fg_index, cell.fg}; }
Shown background(const e2e::TerminalCell& cell) { return {cell.bg_source, cell.bg_index, cell.bg}; }

std::string describe(const Shown& c) {
  std::ostringstream s;
  if (c.source == e2e::ColourSource::kDefault) {
    s << "default";
  } else if (c.source == e2e::ColourSource::kIndexed) {
    s << "index " << c.index;
  } else {
    s << "rgb " << int(c.rgb.red) << "," << int(c.rgb.green) << "," << int(c.rgb.blue);
  }
  return s.str();
}

bool shows_colour(const Shown& c, int colour, ColourMode mode) {
  switch (mode) {
    case ColourMode::kTrueColour:
      return c.source == e2e::ColourSource::kRgb && c.rgb.red == raster::palette_colour(colour).r &&
             c.rgb.green == raster::palette_colour(colour).g && c.rgb.blue == raster::palette_colour(colour).b;
    case ColourMode::k256: return c.source == e2e::ColourSource::kIndexed && c.index == nearest_256(colour);
    case ColourMode::k16:
      return c.source == e2e::ColourSource::kIndexed && c.index == raster::terminal_colour_index(colour);
    case ColourMode::kMonochrome: return false;  // not among the setups here
  }
  return false;
}

struct TerminalSetup {
  ColourMode colours;
  BlinkMode blink;
  int rows, columns;  // the emulator
  bool size_known;    // whether the renderer is told the size
  bool erase = true;
};

std::string name_of(const TerminalSetup& s) {
  std::ostringstream n;
  n << (s.colours == ColourMode::kTrueColour ? "truecolour" : s.colours == ColourMode::k256 ? "256" : "16") << "/"
    << (s.blink == BlinkMode::kSelf ? "self-blink" : s.blink == BlinkMode::kTerminal ? "terminal-blink" : "no-blink")
    << "/" << s.rows << "x" << s.columns << (s.size_known ? "" : " (size not told)") << (s.erase ? "" : " no-bce");
  return n.str();
}

// Up to `limit` differences between the emulator and what the console
// should look like, one per line.
std::string differences(const Emulator& term, const Console& console, const TerminalSetup& s, bool visible, int limit = 8) {
  std::ostringstream out;
  int found = 0;
  auto report = [&](int row, int column, const std::string& what) {
    if (found++ < limit) out << "  " << row << "," << column << ": " << what << "\n";
  };
  for (int row = 1; row <= term.rows(); ++row) {
    for (int column = 1; column <= term.columns(); ++column) {
      const e2e::TerminalCell got = term.cell(row, column);
      if (row > console::kRows || column > console::kColumns) {
        if (!s.size_known) continue;
        if (!shows_colour(background(got), console.border_colour(), s.colours) || (got.glyph != 0 && got.glyph != ' ')) {
          report(row, column, "border shows " + describe(background(got)));
        }
        continue;
      }
      const Cell cell = console.at(row, column);
      const int fg = console::foreground_of(cell.attribute);
      const int bg = console::background_of(cell.attribute);
      const bool blinking = console::blinks(cell.attribute);
      const bool hidden = s.blink == BlinkMode::kSelf && !visible && blinking;
      const bool blank = cell.glyph == 0 || cell.glyph == ' ' || cell.glyph == 255 || fg == bg || hidden;
      std::ostringstream what;
      if (blank) {
        if (got.glyph != 0 && got.glyph != ' ') what << "U+" << std::hex << static_cast<std::uint32_t>(got.glyph) << std::dec << " for a blank; ";
      } else {
        const char32_t want = console::kCp437ToUnicode[cell.glyph];
        if (got.glyph != want || got.combining != 0 || got.width != 1) {
          what << "U+" << std::hex << static_cast<std::uint32_t>(got.glyph) << " for U+" << static_cast<std::uint32_t>(want) << std::dec << " width " << int(got.width) << "; ";
        }
        if (!shows_colour(foreground(got), fg, s.colours)) what << "fg " << describe(foreground(got)) << " for " << fg << "; ";
      }
      if (!shows_colour(background(got), bg, s.colours)) what << "bg " << describe(background(got)) << " for " << bg << "; ";
      // A blank has nothing to blink: whether it carries the blink is free.
      const bool want_blink = s.blink == BlinkMode::kTerminal && blinking;
      if (!blank && got.blink != want_blink) what << "blink " << int(got.blink) << "; ";
      if (got.bold || got.reverse || got.underline || got.italic) what << "stray attribute; ";
      if (!what.str().empty()) report(row, column, what.str() + "(glyph " + std::to_string(cell.glyph) + " attribute " + std::to_string(cell.attribute) + ")");
    }
  }
  if (found > limit) out << "  ... " << found - limit << " more\n";
  return out.str();
}

class RoundTrip : public ::testing::TestWithParam<TerminalSetup> {
 protected:
  RoundTrip()
      : setup(GetParam()), term(setup.rows, setup.columns), renderer(setup.colours, setup.blink) {
    renderer.set_background_colour_erase(setup.erase);
    if (setup.size_known) renderer.set_terminal_size(setup.rows, setup.columns);
  }

  // Draws the console and checks the emulator against it.
  void show(const Console& console, bool visible, const std::string& what) {
    const std::string& frame = renderer.frame(console, visible ? console::BlinkPhase::kVisible : console::BlinkPhase::kHidden);
    term.feed(frame);
    bytes += frame.size();
    const std::string diff = differences(term, console, setup, visible);
    EXPECT_TRUE(diff.empty()) << what << " (" << (visible ? "visible" : "hidden") << " phase):\n" << diff;
    EXPECT_FALSE(term.cursor_visible()) << what;
    EXPECT_EQ(renderer.frame(console, visible ? console::BlinkPhase::kVisible : console::BlinkPhase::kHidden), "") << what << ": a second frame must be empty";
  }

  TerminalSetup setup;
  Emulator term;
  Renderer renderer;
  std::size_t bytes = 0;
};

TEST_P(RoundTrip, EveryGlyphOnEveryAttribute) {
  Console console;
  for (int page = 0; page < 8; ++page) {
    // 256 glyphs on rows 1-4 and 256 attributes on rows 5-8, shifted per page
    // so that each glyph meets many attributes and neighbours.
    for (int i = 0; i < 2000; ++i) {
      const int row = i / 80 + 1, column = i % 80 + 1;
      const auto glyph = static_cast<std::uint8_t>((i + page * 37) % 256);
      const auto attribute = static_cast<std::uint8_t>((i * 7 + page * 91) % 256);
      console.at(row, column) = {glyph, attribute};
    }
    console.set_border_colour(page * 2 + 1);
    show(console, true, "page " + std::to_string(page));
    show(console, false, "page " + std::to_string(page));
  }
}

TEST_P(RoundTrip, RandomChangesFrameAfterFrame) {
  std::mt19937 random(1234);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  Console console;
  bool visible = true;
  int last_row = 1;
  for (int step = 0; step < 120; ++step) {
    switch (pick(7)) {
      case 0:  // a few cells anywhere
        for (int n = pick(8) + 1; n > 0; --n) {
          console.at(pick(25) + 1, pick(80) + 1) = {static_cast<std::uint8_t>(pick(256)), static_cast<std::uint8_t>(pick(256))};
        }
        break;
      case 1: {  // a line of text in one attribute, often on the row drawn last
        const int row = pick(2) == 0 ? last_row : pick(25) + 1;
        const int column = pick(80) + 1;
        last_row = row;
        const auto attribute = static_cast<std::uint8_t>(pick(256));
        for (int c = column; c <= std::min(80, column + pick(40)); ++c) {
          console.at(row, c) = {static_cast<std::uint8_t>(pick(3) == 0 ? ' ' : 'a' + pick(26)), attribute};
        }
        break;
      }
      case 2: {  // a run of blanks
        const int row = pick(25) + 1, column = pick(80) + 1;
        const auto attribute = static_cast<std::uint8_t>(pick(128));
        for (int c = column; c <= std::min(80, column + pick(80)); ++c) console.at(row, c) = {' ', attribute};
        break;
      }
      case 3:  // a cleared screen
        console.set_current_attribute(static_cast<std::uint8_t>(pick(256)));
        console.clear_screen();
        break;
      case 4:
        console.set_border_colour(pick(16));
        break;
      case 6: {  // the row's last cell, then cells just left of it in the next frame
        const int row = pick(25) + 1;
        console.at(row, 80) = {static_cast<std::uint8_t>('A' + pick(26)), static_cast<std::uint8_t>(pick(256))};
        show(console, visible, "step " + std::to_string(step) + " (end of row)");
        console.at(row, 78 + pick(2)) = {static_cast<std::uint8_t>('a' + pick(26)), static_cast<std::uint8_t>(pick(256))};
        break;
      }
      case 5: {  // a scroll, as text output makes it
        console.set_current_attribute(static_cast<std::uint8_t>(pick(256)));
        console.scroll();
        break;
      }
    }
    if (pick(4) == 0) visible = !visible;
    show(console, visible, "step " + std::to_string(step));
    if (HasFailure()) return;
  }
}

TEST_P(RoundTrip, TheProgramsScreensAndTheWayOut) {
  // Every screen the script shows at a key wait, drawn one after the other:
  // title, notice, menu, the colour pages, the distribution notice, the
  // introduction, the dialogue and the closing screens.
  std::vector<std::uint8_t> keys = {' ', ' ', 'T'};
  keys.insert(keys.end(), 31, ' ');
  for (std::uint8_t key : {'C', ' ', 'Y'}) keys.push_back(key);
  keys.insert(keys.end(), 60, ' ');
  headless::RunSettings settings;
  settings.keys = keys;
  settings.keep_wait = headless::every_wait;
  const headless::RunResult run = headless::run_headless(script::run, settings);
  int screens = 0;
  for (const headless::WaitScreen& kept : run.kept_waits) {
    ++screens;
    show(kept.screen, true, "wait " + std::to_string(kept.wait));
    if (console::has_blinking(kept.screen)) {
      show(kept.screen, false, "wait " + std::to_string(kept.wait));
      show(kept.screen, true, "wait " + std::to_string(kept.wait));
    }
  }
  const console::Console& left = run.script_screen;
  EXPECT_GT(screens, 40);

  term.feed(renderer.leave(left));
  if (setup.rows >= console::kRows && setup.columns >= console::kColumns) {
    EXPECT_EQ(term.cursor(), left.cursor());
  }
  EXPECT_TRUE(term.cursor_visible());
  std::cout << "[ bytes    ] " << name_of(setup) << ": " << bytes << " bytes for " << screens << " screens\n";
}

const TerminalSetup kSetups[] = {
    {ColourMode::kTrueColour, BlinkMode::kSelf, 25, 80, true},
    {ColourMode::k256, BlinkMode::kSelf, 30, 100, true},
    {ColourMode::k16, BlinkMode::kTerminal, 25, 80, true},
    {ColourMode::k256, BlinkMode::kOff, 27, 83, true},
    {ColourMode::kTrueColour, BlinkMode::kTerminal, 25, 80, false},
    {ColourMode::k16, BlinkMode::kSelf, 28, 90, true, false},
    // Too small: the part that fits is drawn, nothing past the terminal's edge.
    {ColourMode::k256, BlinkMode::kSelf, 20, 60, true},
};

INSTANTIATE_TEST_SUITE_P(Renderer, RoundTrip, ::testing::ValuesIn(kSetups), [](const auto& param_info) {
  std::string n = name_of(param_info.param);
  for (char& c : n) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return n;
});

}  // namespace
}  // namespace terminal
