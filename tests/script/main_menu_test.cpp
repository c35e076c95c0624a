/*
 * Tests the menu that "xx" reaches at the third wait. finished_menu describes its screen.
 * where_it_led classifies the destination of a single key by fingerprinting the fourth wait's
 * screen, or by the run ending at the third. Other tests check that unknown keys redraw a menu
 * identical to its first arrival, and that returning from the colour test or the distribution
 * notice does the same.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/script/screen_check.h"

namespace script_test {
namespace {

using namespace std::string_literals;

// The menu as every arrival shows it.
ExpectedScreen finished_menu() {
  ExpectedScreen screen;
  // on(30, 1) is blinking yellow on blue, so only the title row blinks. Both texts go through
  // cp437, so "ß" is compared as a code page 437 glyph.
  screen.fill(1, 25, 1, 80, kBlank, on(15, 1))
      .text(1, 27, "@DREVA KOSH@ ßETA ver 0.04", on(30, 1))
      .text(13, 20, "WOULD YOU LIKE TO SEE THE INTRODUCTION (Y/N)", on(15, 1));
  return screen;
}

TEST(MainMenu, FirstArrivalMatchesItsDescription) {
  Session session("xx");
  session.run();
  const console::Console& menu = session.at_wait(3);
  EXPECT_TRUE(finished_menu().matches(menu));
  EXPECT_EQ(menu.border_colour(), 1);
  EXPECT_FALSE(menu.cursor_visible());
  // One row below the question on row 13.
  EXPECT_EQ(menu.cursor(), (console::Position{14, 1}));
  EXPECT_EQ(menu.current_attribute(), on(15, 1));
}

enum class Leads { kMenuAgain, kIntroduction, kHandOver, kDistributionNotice, kColourTest };

// Where the menu's key led, judged by the next screen or the end of the run.
Leads where_it_led(const Session& session) {
  // With keys "xxN", no fourth wait is reached: the run stops at the menu's wait and must end in a
  // runtime error. That is what counts as handing over.
  if (session.waits() == 3) {
    EXPECT_EQ(session.result.ending, Ending::kRuntimeError);
    return Leads::kHandOver;
  }
  const console::Console& next = session.at_wait(4);
  // A redraw leaves a screen equal in every cell, border and cursor to the first arrival.
  if (next == session.at_wait(3)) return Leads::kMenuAgain;
  if (row_words(next, 3).starts_with("\"GREETINGS,\"")) return Leads::kIntroduction;
  if (row_words(next, 4).starts_with("     THOUGH \"")) return Leads::kDistributionNotice;
  if (row_words(next, 15) == std::string(29, ' ') + "COLORED CODE = 2") return Leads::kColourTest;
  // A nonfatal failure. The return value only lets the function complete.
  ADD_FAILURE() << "unknown screen after the menu";
  return Leads::kMenuAgain;
}

TEST(MainMenu, DispatchesOnItsFourCapitalsAndRedrawsForAnyOtherKey) {
  struct Case {
    const char* name;
    std::string key;
    Leads leads;
  };
  // Only capital "Y", "N", "C" and "T" lead anywhere. Their lower-case forms, control codes, Enter
  // and "Q" all redraw the menu.
  const Case cases[] = {
      {"Y", "Y", Leads::kIntroduction},
      {"N", "N", Leads::kHandOver},
      {"C", "C", Leads::kDistributionNotice},
      {"T", "T", Leads::kColourTest},
      {"y", "y", Leads::kMenuAgain},
      {"n", "n", Leads::kMenuAgain},
      {"c", "c", Leads::kMenuAgain},
      {"t", "t", Leads::kMenuAgain},
      {"arrow key (code 0)", "\0"s, Leads::kMenuAgain},
      {"Ctrl+C (code 3)", "\x03", Leads::kMenuAgain},
      {"Enter (code 13)", "\r", Leads::kMenuAgain},
      {"Q", "Q", Leads::kMenuAgain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session("xx" + c.key);
    session.run();
    EXPECT_EQ(where_it_led(session), c.leads);
  }
}

TEST(MainMenu, RedrawsForEveryUnknownKeyInARow) {
  // The s suffix applies to the joined literal, so the embedded code 0 stays a key. "y", "t" and
  // code 0 redraw at waits 4-6, and "Y" starts the introduction at wait 7.
  Session session("xx" "yt\0Y"s);
  session.run();
  for (int wait = 4; wait <= 6; ++wait) EXPECT_EQ(session.at_wait(wait), session.at_wait(3)) << "wait " << wait;
  EXPECT_TRUE(row_words(session.at_wait(7), 3).starts_with("\"GREETINGS,\""));
}

TEST(MainMenu, ReturningFromTheHiddenPagesLooksLikeTheFirstArrival) {
  struct Case {
    const char* name;
    std::string read;  // title, notice, menu, then the page's keys
    int menu_wait;     // the wait at which the menu is back
  };
  // The colour test shows codes 2-31 at waits 4-33 after 30 keys, so the menu returns at 34. "T"
  // and "N" have no special meaning at the notice.
  const Case cases[] = {
      {"colour test left with Q", "xxTQ", 5},
      {"colour test run to code 31", "xxT" + std::string(30, 'x'), 34},
      {"distribution notice", "xxCx", 5},
      {"distribution notice left with T", "xxCT", 5},
      {"distribution notice left with N", "xxCN", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session(c.read);
    session.run();
    // The keys run out exactly when the menu is back, so this is the run's last wait.
    ASSERT_EQ(session.waits(), c.menu_wait);
    EXPECT_EQ(session.at_wait(c.menu_wait), session.at_wait(3));
  }
}

}  // namespace
}  // namespace script_test
