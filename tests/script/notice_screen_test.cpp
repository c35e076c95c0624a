#include <gtest/gtest.h>

#include <string>

#include "tests/script/screen_check.h"

namespace script_test {
namespace {

using namespace std::string_literals;

constexpr std::uint8_t kBanner = on(7, 1);
constexpr std::uint8_t kBackdrop = on(1, 7);
constexpr std::uint8_t kRedBox = on(7, 4);
constexpr std::uint8_t kBlueBox = on(15, 1);
constexpr std::uint8_t kShade = on(8, 8);
constexpr std::uint8_t kBlack = on(0, 0);

// The finished notice screen, region by region.
ExpectedScreen finished_notice_screen() {
  ExpectedScreen screen;
  screen.text(1, 1, "   ßETA Ver 0.04 @DREVA KOSH@ FOR QZ, Inc. IN ASSOCIATION w/GLiMMeRS SoftWare   ", kBanner)
      .fill(2, 22, 1, 80, kDarkShade, kBackdrop)
      // The red box, columns 2-78, its shade one column right and one row below.
      .box(3, 7, 2, 78, kRedBox)
      .text(5, 21, ". . . .  D R E V A   K O S H . . . . . ", on(30, 4))
      .text(6, 33, "ßETA Ver 0.04", on(15, 4))
      .fill(4, 8, 79, 79, kDarkShade, kShade)
      .fill(8, 8, 3, 79, kDarkShade, kShade)
      // The blue box, columns 18-63, its shade two columns right and one row below.
      .box(10, 20, 18, 63, kBlueBox)
      .text(11, 31, "* * PLEASE READ * *", on(27, 1))
      .text(13, 19, " @DREVA KOSH@ IS REGARDED AS SHAREWARE.....", kBlueBox)
      .text(14, 19, " BUT THAT IS  A DISGRACE  TO THE  SHAREWARE ", kBlueBox)
      .text(15, 19, " PRODUCTS OUT THERE THAT YOU CAN FIND...SO, ", kBlueBox)
      .text(16, 19, " I WOULD  RATHER CALL  THIS FUNWARE. @DREVA ", kBlueBox)
      .text(17, 19, " KOSH@  WILL NEVER REQUIRE  REGISTRATION OR ", kBlueBox)
      .text(18, 19, " ANYTHING LIKE THAT... INSTEAD,  IT'S  HERE ", kBlueBox)
      .text(19, 19, " FOR THE SIMPLE FACT: I WAS BORED ONE NIGHT!", kBlueBox)
      .fill(11, 20, 64, 65, kDarkShade, kShade)
      .fill(21, 21, 19, 65, kDarkShade, kShade)
      .fill(23, 23, 1, 80, kBlank, kBlack)
      .fill(24, 24, 1, 80, kBlank, kBackdrop)
      .fill(25, 25, 1, 80, kBlank, kBlack);
  return screen;
}

TEST(NoticeScreen, FinishedScreenMatchesItsTable) {
  Session session("x");
  session.run();
  const console::Console& shown = session.at_wait(2);
  EXPECT_TRUE(finished_notice_screen().matches(shown));
  EXPECT_EQ(shown.border_colour(), 1);
  EXPECT_FALSE(shown.cursor_visible());
  EXPECT_EQ(shown.cursor(), (console::Position{22, 1}));
  EXPECT_EQ(shown.current_attribute(), kBlueBox);
  // The first text line is one cell short of the box's interior.
  EXPECT_EQ(shown.at(13, 62), (console::Cell{kBlank, kBlueBox}));
}

TEST(NoticeScreen, OnlyCapitalQEndsTheProgram) {
  struct Case {
    const char* name;
    std::string read;  // the key for the title screen, then for the notice
    bool ends;
  };
  const Case cases[] = {
      {"Q at the notice", "xQ", true},
      {"q at the notice", "xq", false},
      {"Q at the title only moves on", "Qx", false},
      {"arrow key (code 0) at the notice", "x\0"s, false},
      {"Ctrl+C (code 3) at the notice", "x\x03", false},
      {"arrow key at the title", "\0Q"s, true},
      {"Ctrl+C at the title", "\x03Q", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session(c.read);
    session.run();
    EXPECT_EQ(session.result.ending, c.ends ? Ending::kProgramEnd : Ending::kInputEnded);
    EXPECT_TRUE(finished_notice_screen().matches(session.at_wait(2)));
    if (c.ends) {
      // Ended by the key, before any further wait; the notice stays.
      EXPECT_EQ(session.waits(), 2);
      EXPECT_EQ(session.result.script_screen, session.at_wait(2));
    } else {
      ASSERT_EQ(session.waits(), 3);
      EXPECT_EQ(row_words(session.at_wait(3), 13),
                std::string(19, ' ') + "WOULD YOU LIKE TO SEE THE INTRODUCTION (Y/N)");
    }
  }
}

TEST(NoticeScreen, KeysTypedAheadAnswerTheFollowingWaits) {
  // Both keys arrive while the title screen waits: the second answers the
  // notice's wait at once, and the next wait is the menu's.
  {
    Session session("xy");
    session.settings.typed_ahead = true;
    session.run();
    ASSERT_EQ(session.waits(), 2);
    EXPECT_EQ(row_words(session.at_wait(2), 13), std::string(19, ' ') + "WOULD YOU LIKE TO SEE THE INTRODUCTION (Y/N)");
  }
  // A "Q" typed ahead ends the program as soon as the notice is complete.
  {
    Session session("xQ");
    session.settings.typed_ahead = true;
    session.run();
    EXPECT_EQ(session.result.ending, Ending::kProgramEnd);
    EXPECT_EQ(session.waits(), 1);
    EXPECT_TRUE(finished_notice_screen().matches(session.result.script_screen));
  }
}

}  // namespace
}  // namespace script_test
