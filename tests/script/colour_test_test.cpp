#include <gtest/gtest.h>

#include <string>

#include "tests/script/screen_check.h"

namespace script_test {
namespace {

using namespace std::string_literals;

// A colour test page: blank blue, row 15 "COLORED CODE =" in columns 30-43,
// a blank, the digits from column 45 and one blank after them, all in the
// code's colour on blue.
ExpectedScreen colour_page(int code) {
  const std::string line = "COLORED CODE = " + std::to_string(code) + " ";
  ExpectedScreen screen;
  screen.blank_on(1, 25, 1, 80, 1).text(15, 30, line, on(code, 1));
  return screen;
}

bool is_menu(const console::Console& screen) {
  return row_words(screen, 13) == std::string(19, ' ') + "WOULD YOU LIKE TO SEE THE INTRODUCTION (Y/N)";
}

TEST(ColourTest, StepsThroughCodes2To31OnePageEach) {
  Session session("xxT" + std::string(30, 'x'));
  session.run();
  for (int code = 2; code <= 31; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    const console::Console& page = session.at_wait(code + 2);
    EXPECT_TRUE(colour_page(code).matches(page));
    EXPECT_EQ(page.border_colour(), 1);
    EXPECT_EQ(page.cursor(), (console::Position{16, 1}));
  }
  // The first page is green; 17 blinks blue on blue; 30 blinks yellow.
  EXPECT_EQ(session.at_wait(4).at(15, 30).attribute, 0x12);
  EXPECT_EQ(session.at_wait(19).at(15, 45).attribute, 0x91);
  EXPECT_EQ(session.at_wait(32).at(15, 46).attribute, 0x9E);
  EXPECT_TRUE(is_menu(session.at_wait(34))) << "no page for 32";
}

TEST(ColourTest, CapitalQLeavesOnAnyPageSmallQGoesOn) {
  struct Case {
    const char* name;
    std::string page_keys;  // the keys typed on the pages, in order
    int last_code;          // the last page shown before the menu
  };
  const Case cases[] = {
      {"Q on the first page", "Q", 2},
      {"q, then Q", "qQ", 3},
      {"three keys, then Q", "x\0\x03Q"s, 5},
      {"code 31 left with an ordinary key", std::string(30, 'x'), 31},
      {"code 31 left with Q", std::string(29, 'x') + "Q", 31},
      {"code 31 left with q", std::string(29, 'x') + "q", 31},
      {"code 31 left with code 0", std::string(29, 'x') + "\0"s, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session("xxT" + c.page_keys);
    session.run();
    const int last_page_wait = c.last_code + 2;
    EXPECT_TRUE(colour_page(c.last_code).matches(session.at_wait(last_page_wait)));
    EXPECT_TRUE(is_menu(session.at_wait(last_page_wait + 1)));
  }
}

TEST(ColourTest, EveryEntryStartsAgainAtCode2) {
  Session session("xxTxQT");
  session.run();
  EXPECT_TRUE(colour_page(3).matches(session.at_wait(5)));
  EXPECT_TRUE(is_menu(session.at_wait(6)));
  EXPECT_TRUE(colour_page(2).matches(session.at_wait(7)));
}

}  // namespace
}  // namespace script_test
