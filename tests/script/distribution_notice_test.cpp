/*
 * Checks the page that "C" at the menu leads to. The keys "xx" answer the title and notice waits,
 * and "C" answers the menu's third wait, so the page is kept at the fourth wait. One test checks
 * the text rows against their stated lengths and an expected screen. One checks the blink bit of
 * every cell, the blank rows, the border and the cursor. The last checks that any key brings back
 * a screen equal to the menu.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/script/screen_check.h"

namespace script_test {
namespace {

using namespace std::string_literals;

// The notice page, reached with "C" at the menu (the fourth wait).
class DistributionNoticeTest : public ::testing::Test {
 protected:
  // Each test runs the whole script afresh. The keys run out after "C", so the last wait reached
  // is the page's.
  void SetUp() override { session_.run(); }
  // If the run reached fewer than four waits, at_wait records a failure and falls back to the
  // final screen.
  const console::Console& page() const { return session_.at_wait(4); }

  Session session_{"xxC"};
};

TEST_F(DistributionNoticeTest, RowsAreTheNoticeEndingWhereTheirLengthsSay) {
  struct Row {
    int row;
    std::string text;  // as on the screen, the double quotes included
    int length;
  };
  const Row rows[] = {
      {4, "     THOUGH \"@DREVA KOSH@\" IS NOT COPYRIGHTED IN ANY WAY SHAPE OR FORM - SINCE", 78},
      {5, "IT IS REGARDED AS \"SHAREWARE\" IT CAN BE DISTRIBUTED FREELY, WITH NO PAYMENT/", 76},
      {6, "RECOGNITION/REGISTERATION FEE TO IT'S AUTHOR(S)/CREATOR(S)/PROGRAMMER(S).", 73},
      {8, "     PLEASE DISTRUBUTE FREELY. HACK AWAY AT THE SOFTWARE, CRACK THE CODE, AND", 77},
      {11, "     THE LAYOUT IN NO WAY, INTENTIONALLY MIMICS NOR MOCKS ANY OTHER SOFTWARE", 76},
      {12, "LAYOUT(S) AND/OR COMPANY('S) SOFTWARE LAYOUT(S).", 48},
      {14, "     @DREVA KOSH@ AND THE TEXT FOUND WITHIN THE GAME, IN NO WAY INTENTIONALLY", 77},
      {15, "RIDICULES ANY COMPANY(S) - DISPITE *ANY* AMAZING SIMILARITIES TO NAMES AND/OR", 77},
      {16, "COMPANY NAME(S) MENTIONED WITHIN. AGAIN, ANY SIMILIARITY CAN BE BLAMED ON", 73},
      {17, "THAT WONDERFUL THING CALLED COINCIDENCE. ie, A COMPANY CALLED VODER EDOD", 72},
      {18, "DOES NOT IN ANY WAY MOCK A COMPANY NAME THAT SOUNDS SIMILIAR TO THAT. NOR DO", 76},
      {19, "COMPANY INITIALS MENTIONED IN THE GAME, MIMIC/MOCK ANY REAL COMPANY INITIAL", 75},
      {20, "NAMES THAT MAY HAVE THE SAME INITIALS. ie, IN @DREVA KOSH@ THERE IS AN EVIL", 75},
      {21, "COOPERATION CALLED \"N.D.C.\" WHICH STANDS FOR \"NATIONWIDE DISCUSSION of", 70},
      {22, "CALAMITIES\" AND IN NO WAY MIMICS/MOCKS ANY COMAPNY NAME NATIONWIDE, WHICH MIGHT", 79},
      {23, "HAVE THOSE SAME INITIALS AND/OR JOB DESCRIPTION(S).", 51},
  };
  ExpectedScreen expected;
  // Later regions override this blank fill, so every cell not given text or colours must be a
  // white-on-blue blank. Rows 9 and 2 get colours only, so their glyphs go unchecked here.
  expected.fill(1, 25, 1, 80, kBlank, on(15, 1));
  for (const Row& r : rows) {
    EXPECT_EQ(static_cast<int>(r.text.size()), r.length) << "row " << r.row;
    expected.text(r.row, 1, r.text, on(15, 1));
  }
  // Our own continuation of row 8's sentence: 76 characters from column 1.
  expected.colours(9, 9, 1, 76, on(15, 1));
  // The heading, blinking yellow, columns 8-73.
  expected.colours(2, 2, 8, 73, on(30, 1));
  EXPECT_TRUE(expected.matches(page()));

  // Row 9's glyphs are unchecked by the expected screen. Its extent is pinned here: it ends at
  // column 76 and starts at column 1.
  EXPECT_EQ(end_column(page(), 9), 76);
  EXPECT_NE(page().at(9, 1).glyph, kBlank);
  EXPECT_NE(page().at(2, 8).glyph, kBlank);
  EXPECT_EQ(end_column(page(), 2), 73);
  // find_first_not_of gives a 0-based index, so 7 is column 8.
  EXPECT_EQ(row_words(page(), 2).find_first_not_of(' '), 7u) << "the heading starts in column 8";
  // Row 22 is 79 characters long; this checks that it stops before the last column.
  EXPECT_EQ(page().at(22, 80).glyph, kBlank);
}

TEST_F(DistributionNoticeTest, OnlyTheHeadingBlinksAndSeveralRowsAreBlank) {
  // An end column of 0 means the row holds only blanks.
  for (int row : {1, 3, 7, 10, 13, 24, 25}) EXPECT_EQ(end_column(page(), row), 0) << "row " << row;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const bool in_heading = row == 2 && column >= 8 && column <= 73;
      // on(30, 1) sets the blink bit, so only the heading's cells may blink.
      EXPECT_EQ(console::blinks(page().at(row, column).attribute), in_heading) << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(page().border_colour(), 1);
  EXPECT_FALSE(page().cursor_visible());
  EXPECT_EQ(page().cursor(), (console::Position{24, 1})) << "the last new_line does not scroll";
}

TEST(DistributionNotice, AnyKeyReturnsToTheMenu) {
  // The s suffix keeps the codes 0 and 3 as one-character strings. None of these keys, "Q" and "C"
  // included, is special at this page.
  for (const std::string& key : {"x"s, "Q"s, "q"s, "C"s, "\0"s, "\x03"s}) {
    // The cast to unsigned char makes the trace print a code from 0 to 255.
    SCOPED_TRACE("key code " + std::to_string(static_cast<unsigned char>(key[0])));
    Session session("xxC" + key);
    session.run();
    // Four keys answer waits 1-4, so the run ends at wait 5 with no key left.
    ASSERT_EQ(session.waits(), 5) << "the program did not end at the notice";
    // Whole-screen equality with the menu's first arrival.
    EXPECT_EQ(session.at_wait(5), session.at_wait(3));
  }
}

}  // namespace
}  // namespace script_test
