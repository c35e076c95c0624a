/*
 * Feeds a renderer's bytes into a terminal interpreter and counts the cells whose shown content
 * differs from a console frame. Colours are compared by mode. In 24-bit mode the expected value is
 * the RGB parsed from the renderer's own foreground sequence for that palette entry; in 256-colour
 * mode it is the index from nearest_256. A blank cell is checked only for its background and for
 * showing nothing.
 */
#include "bench/screen_check.h"

#include <array>
#include <charconv>
#include <stdexcept>
#include <string>

#include "bench/frames.h"
#include "console/cp437.h"

namespace bench {
namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The palette's values as the renderer sends them in 24-bit mode
// ("38;2;R;G;B").
Rgb true_colour_of(int colour) {
  // Parses five numbers, each followed by one separator character that result.ptr + 1 skips; for
  // "38;2;R;G;B" the parts are 38, 2, R, G, B, and the last three are kept.
  const std::string_view sgr = terminal::foreground_sgr(terminal::ColourMode::kTrueColour, colour);
  std::array<int, 5> parts{};
  const char* at = sgr.data();
  const char* end = sgr.data() + sgr.size();
  for (int& part : parts) {
    const auto result = std::from_chars(at, end, part);
    at = result.ptr + 1;
  }
  return Rgb{parts[2], parts[3], parts[4]};
}

}  // namespace

// events_ is declared before interpreter_, so it is constructed before the interpreter receives
// it.
ScreenCheck::ScreenCheck(terminal::ColourMode colours) : colours_(colours), interpreter_(session::InterpreterOptions{}, events_) {}

void ScreenCheck::feed(std::string_view bytes) { interpreter_.feed(bytes); }

int ScreenCheck::differing_cells(const console::Console& frame) const {
  using Kind = session::InterpretedColour::Kind;
  auto colour_is = [&](const session::InterpretedColour& shown, int colour) {
    if (colours_ == terminal::ColourMode::kTrueColour) {
      return shown.kind == Kind::kRgb && Rgb{shown.red, shown.green, shown.blue} == true_colour_of(colour);
    }
    return shown.kind == Kind::kIndexed && shown.index == terminal::nearest_256(colour);
  };
  auto same_colour = [](const session::InterpretedColour& a, const session::InterpretedColour& b) {
    // Compares every field whatever the kind, so two colours of one kind with different unused
    // fields count as different.
    return a.kind == b.kind && a.index == b.index && a.red == b.red && a.green == b.green && a.blue == b.blue;
  };
  int differing = 0;
  // Rows and columns are 1-based, both for the frame and for the interpreter.
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const ShownCell want = shown_cell(frame.at(row, column));
      const session::InterpretedCell got = interpreter_.cell(row, column);
      // A cell holding no character is treated as a space.
      const char32_t glyph = got.chars[0] == 0 ? U' ' : got.chars[0];
      // A glyph in its own background colour shows as a blank, too.
      const bool got_blank = glyph == U' ' || same_colour(got.fg, got.bg);
      // Every cell, blank or not, must show the expected background.
      bool same = colour_is(got.bg, want.bg);
      if (want.blank()) {
        same = same && got_blank;
      } else {
        // The frame's CP437 glyph code is mapped to Unicode before it is compared with the
        // interpreter's character.
        same = same && glyph == console::kCp437ToUnicode[want.glyph] && colour_is(got.fg, want.fg) &&
               got.blink == want.blink;
      }
      if (!same) ++differing;
    }
  }
  return differing;
}

}  // namespace bench
