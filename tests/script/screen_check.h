// Shared pieces of the script tests: a headless run of the script that keeps
// the screen shown at every key wait, and an expected screen written as
// regions (rows, columns, glyph or text, colours) that lists the differing
// cells when it does not match.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/screen.h"
#include "console/strings.h"
#include "headless/run.h"
#include "script/script.h"

namespace script_test {

// The attribute byte of a colour pair as the script names it: fg 0-15, or
// 16-31 for colour fg - 16 blinking; bg 0-7.
constexpr std::uint8_t on(int fg, int bg) {
  const int blink = fg >= 16 ? 0x80 : 0;
  return static_cast<std::uint8_t>(blink | (bg & 7) << 4 | (fg & 15));
}

inline constexpr std::uint8_t kBlank = ' ';
inline constexpr std::uint8_t kDarkShade = 178;  // ▓
inline constexpr std::uint8_t kQuote = 34;

// Code page 437 bytes of a text written in UTF-8.
inline std::string cp437(std::string_view utf8) { return std::string(console::text(utf8).view()); }

// The 80 glyphs of a row.
inline std::string row_text(const console::Console& screen, int row) {
  std::string glyphs;
  for (int column = 1; column <= console::kColumns; ++column) glyphs += static_cast<char>(screen.at(row, column).glyph);
  return glyphs;
}

// The row's glyphs without the blanks at its end.
inline std::string row_words(const console::Console& screen, int row) {
  std::string glyphs = row_text(screen, row);
  glyphs.erase(glyphs.find_last_not_of(' ') + 1);
  return glyphs;
}

// The last column of the row that is not a blank; 0 for a blank row.
inline int end_column(const console::Console& screen, int row) {
  return static_cast<int>(row_words(screen, row).size());
}

// Where a text (UTF-8) first stands on the screen, reading row by row.
inline std::optional<console::Position> find_text(const console::Console& screen, std::string_view utf8) {
  const std::string glyphs = cp437(utf8);
  for (int row = 1; row <= console::kRows; ++row) {
    const std::size_t at = row_text(screen, row).find(glyphs);
    if (at != std::string::npos) return console::Position{row, static_cast<int>(at) + 1};
  }
  return std::nullopt;
}

// What a test expects of a screen, painted region by region; a later region
// overrides an earlier one, and cells that no region covers are not checked.
class ExpectedScreen {
 public:
  // A double-line box from (top, left) to (bottom, right): ╔═╗ on the top
  // row, ║ and blanks on the side rows, ╚═╝ on the bottom row.
  ExpectedScreen& box(int top, int bottom, int left, int right, std::uint8_t attribute) {
    fill(top, top, left, left, 201, attribute).fill(top, top, left + 1, right - 1, 205, attribute);
    fill(top, top, right, right, 187, attribute);
    fill(top + 1, bottom - 1, left, left, 186, attribute).fill(top + 1, bottom - 1, left + 1, right - 1, ' ', attribute);
    fill(top + 1, bottom - 1, right, right, 186, attribute);
    fill(bottom, bottom, left, left, 200, attribute).fill(bottom, bottom, left + 1, right - 1, 205, attribute);
    return fill(bottom, bottom, right, right, 188, attribute);
  }

  // Every cell of rows top-bottom, columns left-right holds glyph in attribute.
  ExpectedScreen& fill(int top, int bottom, int left, int right, std::uint8_t glyph, std::uint8_t attribute) {
    for_cells(top, bottom, left, right, [&](Want& want) { want = Want{glyph, attribute, {}}; });
    return *this;
  }
  // Any glyphs, in attribute.
  ExpectedScreen& colours(int top, int bottom, int left, int right, std::uint8_t attribute) {
    for_cells(top, bottom, left, right, [&](Want& want) { want = Want{{}, attribute, {}}; });
    return *this;
  }
  // Blanks on background bg; their foreground and blink bit do not show
  // (cleared cells keep those of the moment they were cleared).
  ExpectedScreen& blank_on(int top, int bottom, int left, int right, int bg) {
    for_cells(top, bottom, left, right, [&](Want& want) { want = Want{kBlank, {}, bg}; });
    return *this;
  }
  // A text written in UTF-8, from row, column on, in one attribute.
  ExpectedScreen& text(int row, int column, std::string_view utf8, std::uint8_t attribute) {
    const std::string glyphs = cp437(utf8);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      const int c = column + static_cast<int>(i);
      for_cells(row, row, c, c, [&](Want& want) { want = Want{static_cast<std::uint8_t>(glyphs[i]), attribute, {}}; });
    }
    return *this;
  }

  // Compares cell by cell and lists the cells that differ.
  ::testing::AssertionResult matches(const console::Console& screen) const {
    std::ostringstream differences;
    int count = 0;
    for (int row = 1; row <= console::kRows; ++row) {
      for (int column = 1; column <= console::kColumns; ++column) {
        const Want& want = wants_[index(row, column)];
        const console::Cell& got = screen.at(row, column);
        bool same = true;
        if (want.glyph && *want.glyph != got.glyph) same = false;
        if (want.attribute && *want.attribute != got.attribute) same = false;
        if (want.background && console::background_of(got.attribute) != *want.background) same = false;
        if (same) continue;
        if (++count <= 40) {
          differences << "\n  row " << row << " column " << column << ": want " << describe(want) << ", got glyph "
                       << int(got.glyph) << glyph_char(got.glyph) << " attribute 0x" << std::hex << int(got.attribute)
                       << std::dec;
        }
      }
    }
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " cells differ:" << differences.str()
                                         << (count > 40 ? "\n  ..." : "");
  }

 private:
  struct Want {
    std::optional<std::uint8_t> glyph;
    std::optional<std::uint8_t> attribute;
    std::optional<int> background;
  };

  static int index(int row, int column) { return (row - 1) * console::kColumns + (column - 1); }
  template <class Paint>
  void for_cells(int top, int bottom, int left, int right, Paint paint) {
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column) paint(wants_[index(row, column)]);
    }
  }
  static std::string glyph_char(std::uint8_t glyph) {
    if (glyph < 32 || glyph > 126) return "";
    return std::string(" '") + static_cast<char>(glyph) + "'";
  }
  static std::string describe(const Want& want) {
    std::ostringstream out;
    if (want.glyph) out << "glyph " << int(*want.glyph) << glyph_char(*want.glyph) << " ";
    if (want.attribute) out << "attribute 0x" << std::hex << int(*want.attribute) << std::dec;
    if (want.background) out << "background " << *want.background;
    return out.str();
  }

  std::array<Want, console::kRows * console::kColumns> wants_{};
};

using headless::Ending;

// One headless run of the whole script: keys given one per wait (the
// characters as the script reads them), the clock fixed at noon unless a
// test moves it, no module file unless one is named, and the screen kept
// at every wait. Tests adjust the settings before run().
class Session {
 public:
  explicit Session(std::string_view read, std::vector<std::string> files = {}) {
    settings.keys.assign(read.begin(), read.end());
    settings.present_files = std::move(files);
    settings.keep_wait = headless::every_wait;
  }

  // Runs the whole script until it ends (at the latest when the keys are
  // used up).
  void run() {
    result = headless::run_headless(script::run, settings);
    EXPECT_NE(result.ending, Ending::kReturned) << "the script returned instead of ending";
  }

  // The screen while the script waited for its n-th key (1-based).
  const console::Console& at_wait(int n) const {
    const console::Console* kept = result.at_wait(n);
    EXPECT_NE(kept, nullptr) << "the script waited only " << result.waits_reached << " times";
    return kept != nullptr ? *kept : result.script_screen;
  }
  int waits() const { return result.waits_reached; }

  headless::RunSettings settings;
  headless::RunResult result;
};

}  // namespace script_test
