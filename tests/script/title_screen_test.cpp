#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen_text.h"
#include "tests/script/screen_check.h"

namespace script_test {
namespace {

constexpr std::uint8_t kBar = on(7, 1);
constexpr std::uint8_t kBackdrop = on(1, 7);
constexpr std::uint8_t kBox = on(15, 1);
constexpr std::uint8_t kShade = on(8, 8);  // dark grey on black
constexpr std::uint8_t kBlack = on(0, 0);

// The finished title screen, region by region.
ExpectedScreen finished_title_screen() {
  ExpectedScreen screen;
  screen.fill(1, 1, 1, 80, kBlank, kBar)
      .text(1, 1, "ßETA Ver. v0.04 @DREVA KOSH@", kBar)
      .colours(1, 1, 38, 76, kBar)  // the maker line, checked on its own
      .fill(2, 22, 1, 80, kDarkShade, kBackdrop)
      // The big box, 79 cells wide: column 80 stays backdrop.
      .box(3, 8, 1, 79, kBox)
      .text(5, 28, "░ D R E V A   K O S H ░", kBox)
      .fill(9, 9, 2, 79, kDarkShade, kShade)
      // The small box and its shade, two columns to the right and one row below.
      .box(11, 17, 24, 55, kBox)
      .fill(12, 17, 56, 57, kDarkShade, kShade)
      .fill(18, 18, 26, 57, kDarkShade, kShade)
      .text(13, 31, "Enter Disk ID  [", kBox)
      .text(13, 51, "]", kBox)
      .text(15, 31, "*NOTE* THIS IS FOR", kBox)
      .text(16, 29, " FUTURE VERSIONS ONLY.", kBox)
      .fill(23, 23, 1, 80, kBlank, kBlack)
      .fill(24, 24, 1, 80, kBlank, kBackdrop)
      .fill(25, 25, 1, 80, kBlank, kBlack);
  return screen;
}

TEST(TitleScreen, FinishedScreenMatchesItsTable) {
  Session session("");
  session.run();
  const console::Console& shown = session.at_wait(1);
  EXPECT_TRUE(finished_title_screen().matches(shown));

  EXPECT_EQ(shown.at(1, 1).glyph, 225) << "ß is the code page 437 glyph 225";
  EXPECT_EQ(shown.border_colour(), 0);
  EXPECT_FALSE(shown.cursor_visible());
  EXPECT_EQ(shown.cursor(), (console::Position{17, 1}));
  EXPECT_EQ(shown.current_attribute(), kBox);
}

// What a screen reader hears of it: the texts line by line, without the
// shaded backdrop, the double-line boxes and their shade.
TEST(TitleScreen, ItsWordsAreItsTextsLineByLine) {
  Session session("");
  session.run();
  const std::vector<std::string> expected = {
      "ßETA Ver. v0.04 @DREVA KOSH@ from GLiMMeRS SoftWare: FUNWARE for ALL",
      "D R E V A K O S H",
      "Enter Disk ID [ ]",
      "*NOTE* THIS IS FOR",
      "FUTURE VERSIONS ONLY.",
  };
  EXPECT_EQ(console::screen_words(session.at_wait(1)), expected);
}

TEST(TitleScreen, MakerLineFillsColumns38To76OfTheBar) {
  Session session("");
  session.run();
  const console::Console& shown = session.at_wait(1);
  // Blanks before and after it, text at both of its ends: 39 characters.
  for (int column : {29, 37, 77, 80}) EXPECT_EQ(shown.at(1, column).glyph, kBlank) << "column " << column;
  EXPECT_NE(shown.at(1, 38).glyph, kBlank);
  EXPECT_NE(shown.at(1, 76).glyph, kBlank);
  for (int column = 38; column <= 76; ++column) {
    EXPECT_GE(shown.at(1, column).glyph, 32) << "column " << column;
    EXPECT_LE(shown.at(1, column).glyph, 126) << "column " << column;
  }
}

TEST(TitleScreen, SwitchesCapsLockOnAndEverythingElseOff) {
  Session session("");
  session.settings.keyboard_flags = 0xFF;  // whatever the state was before
  session.run();
  EXPECT_EQ(session.result.keyboard_flags.value, 64);
}

}  // namespace
}  // namespace script_test
