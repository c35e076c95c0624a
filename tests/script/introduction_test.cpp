/*
 * Tests the three pages that "xxY" leads to: the arrival page at wait 4, the quarrel at wait 5,
 * and the lights-out page at wait 6. The first dialogue line follows at wait 7. Each narration
 * page is a table of rows plus a separate list of their lengths. Each length is checked twice:
 * against its table text and against the row's end column on the screen. Other tests check single
 * quote cells, that any key turns exactly one page, and that keys typed ahead skip all three
 * pages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/script/screen_check.h"

namespace script_test {
namespace {

using namespace std::string_literals;

// The rows of a page, from row 1, as on the screen with the double quotes;
// an empty string is an empty row.
using PageRows = std::vector<std::string>;

// The two empty strings keep rows 1 and 2 blank, so the text starts on row 3. There are 23 rows in
// all.
const PageRows kArrival = {
    "",
    "",
    "\"GREETINGS,\" THE BUTLER HAD SAID TO YOU, AFTER ANSWERING THE DOOR AND",
    "TAKING YOUR COAT. \"THE OTHERS ARE JUST DOWN HERE. IF YOU WOULD WALK THIS WAY.\"",
    "MIMICING THE BUTLER'S WALK, YOU FOLLOWED HIM INTO WHAT APPEARED TO BE THE",
    "DINING ROOM OF THIS LARGE CASTLE. THE BUTLER STEPS TO ONE SIDE, WAVING HIS",
    "ARM TO ONE SIDE TO ALLOW YOU IN, YOU HEAR THE BUTLER WHISPER, \"BY THE WAY,",
    "THAT WASN'T FUNNY...\"",
    "",
    "YOU WERE QUITE SURPRISED TO SEE ALL BEST BUDDIES SITTING AROUND THE TABLE.",
    "THEY, LIKE YOU, LOOKED JUST AS STUNNED. YOU TOOK THE FINAL REMAINING EMPTY",
    "SEAT, AND BEFORE YOU COULD OPEN YOUR MOUTH TO SPEAK A WORD, TWO SHADOWS",
    "ENTERED THE ROOM FROM THE FAR SIDE. IT WAS BOJ AND KRELD... THE TWO THAT",
    "HAD INVITED YOU HERE, VIA THAT STRANGE POST CARD WITH THE WEIRD RED WRITING",
    "WITH THE CASTLE IN THE BACK GROUND, SAYING ALL YOU HAD TO DO WAS STAY ONE",
    "NIGHT AND THE \"REWARD\" WAS ALL YOURS... WHAT REWARD, YOU DID NOT KNOW, BUT",
    "YOU WEREN'T ABOUT TO MISS THE CHANCE.",
    "",
    "KRELD AND BOJ BEGUN TO SPEAK, AND YOU TOOK THIS GOLDEN OPPORTUNITY TO TAKE",
    "A LOOK AROUND THE TABLE TO SEE WHO ALL IS HERE: NATURALLY, BOJ AND KRELD WERE",
    "AT THE FRONT, THEN UL AND HIS WIFE, ZORIVEL; NEXT TO HER, DWENK AND HIS WIFE,",
    "QUILA; NEXT TO HER, DROM AND HIS WIFE, TRISK; NEXT TO HER, VOB AND HIS WIFE,",
    "ANSELKA; NEXT TO HER, GORSK AND HIS WIFE, HALVEN.",
};
// Entry i belongs to row i + 1 and must match kArrival in count (23).
const std::vector<int> kArrivalLengths = {0,  0,  69, 78, 73, 74, 74, 21, 0,  74, 74, 71,
                                          72, 75, 73, 74, 37, 0,  74, 77, 77, 76, 49};

const PageRows kQuarrel = {
    "",
    "",
    "     \"AS YOU MIGHT HAVE NOTICED,\" KRELD HAD BEGUN.",
    "     \"I THOUGHT I WAS SUPPOSED TO START THIS THING OFF?\" BOJ HAS INTERJECTED.",
    "     \"NO, I THOUGHT WE AGREED YOU WERE GONNA CLOSE THE FINAL SPEECH?\"",
    "     \"OHHHH NO YOU DON'T. DON'T TRY TO SWITCH THE WORDS AROUND ON ME!\"",
    "     \"DUUUUUDDDDDDDE. NO WAY! DUDE, YOU'RE SCREWING IT UP!\"",
    "     \"WELL, I THOUGHT OF THIS, I SHOULD BE ABLE TO MESS IT UP!\"",
    "     \"*YOU* THOUGHT OF IT?! GET OUT OF HERE!\"",
    "",
    "",
    "     JUST WHEN IT SEEMED THINGS WERE GOING TO ESCALATE INTO A FIGHT...",
};
// Quarrel rows 10 and 11 are empty, and its last text is row 12.
const std::vector<int> kQuarrelLengths = {0, 0, 50, 77, 69, 70, 59, 63, 45, 0, 0, 70};

// A page of white text on blue from row 1, the rest of the screen blank.
ExpectedScreen narration_page(const PageRows& rows) {
  ExpectedScreen screen;
  // Every cell past the table's rows stays expected as a white-on-blue blank, and an empty string
  // writes nothing. So the page's rows below the text are checked blank too.
  screen.fill(1, 25, 1, 80, kBlank, on(15, 1));
  for (std::size_t i = 0; i < rows.size(); ++i) screen.text(static_cast<int>(i) + 1, 1, rows[i], on(15, 1));
  return screen;
}

TEST(Introduction, NarrationPagesMatchTheirTables) {
  struct Page {
    const char* name;
    const PageRows& rows;
    const std::vector<int>& lengths;
    int wait;
    // The cursor is one row below the last table row: row 24 after 23 arrival rows, row 13 after
    // 12 quarrel rows.
    int cursor_row;
  };
  const Page pages[] = {
      {"the arrival", kArrival, kArrivalLengths, 4, 24},
      {"the quarrel", kQuarrel, kQuarrelLengths, 5, 13},
  };
  // The adjacent literals join into "xxYab". The keys "a" and "b" answer waits 4 and 5, and the
  // run ends at wait 6 when the keys run out.
  Session session("xxY" "ab");
  session.run();
  for (const Page& p : pages) {
    SCOPED_TRACE(p.name);
    const console::Console& shown = session.at_wait(p.wait);
    // Stops this page before indexing lengths past their end if the two tables differ in size.
    ASSERT_EQ(p.rows.size(), p.lengths.size());
    for (std::size_t i = 0; i < p.rows.size(); ++i) {
      EXPECT_EQ(static_cast<int>(p.rows[i].size()), p.lengths[i]) << "row " << i + 1;
      EXPECT_EQ(end_column(shown, static_cast<int>(i) + 1), p.lengths[i]) << "row " << i + 1;
    }
    EXPECT_TRUE(narration_page(p.rows).matches(shown));
    EXPECT_EQ(shown.border_colour(), 1);
    EXPECT_FALSE(shown.cursor_visible());
    EXPECT_EQ(shown.cursor(), (console::Position{p.cursor_row, 1}));
  }
}

TEST(Introduction, QuotesAreTheirOwnGlyphs) {
  // With no key after "Y", the run ends at the arrival page's wait.
  Session session("xxY");
  session.run();
  const console::Console& arrival = session.at_wait(4);
  // Row 3 opens with a quote in column 1 and closes it in column 12; row 4's
  // quote follows the blank after "COAT." and the row ends with one.
  EXPECT_EQ(arrival.at(3, 1).glyph, kQuote);
  EXPECT_EQ(arrival.at(3, 12).glyph, kQuote);
  // "TAKING YOUR COAT." fills columns 1-17, so column 18 is the blank and column 19 the quote.
  EXPECT_EQ(arrival.at(4, 18).glyph, kBlank);
  EXPECT_EQ(arrival.at(4, 19).glyph, kQuote);
  EXPECT_EQ(arrival.at(4, 78).glyph, kQuote);
  // The blank in column 79 confirms that row 4 ends at 78, as kArrivalLengths says.
  EXPECT_EQ(arrival.at(4, 79).glyph, kBlank);
}

TEST(Introduction, LightsGoOutOnTheThirdPage) {
  Session session("xxY" "ab");
  session.run();
  const console::Console& shown = session.at_wait(6);
  ExpectedScreen expected;
  // On this page both the cells and the border are black, unlike the blue narration pages.
  expected.fill(1, 25, 1, 80, kBlank, on(0, 0)).text(15, 30, "THE LIGHTS WENT OUT!", on(15, 0));
  EXPECT_TRUE(expected.matches(shown));
  EXPECT_EQ(shown.border_colour(), 0);
  EXPECT_EQ(shown.cursor(), (console::Position{16, 1}));
  // The attribute last used, white on black, is still current when the page waits.
  EXPECT_EQ(shown.current_attribute(), on(15, 0));
}

TEST(Introduction, AnyKeyAnswersExactlyOneWait) {
  // These keys include "Q", "N", "C", Enter, Escape and the codes 0 and 3. None of them is special
  // here; each only turns a page.
  for (const std::string& keys : {"QNC"s, "\0\x03\x1b"s, "\r\0Y"s, "TTT"s}) {
    SCOPED_TRACE("keys " + keys);
    Session session("xxY" + keys);
    session.run();
    // Three menu-path keys plus three more answer waits 1-6, so at least a seventh wait must be
    // reached.
    ASSERT_GE(session.waits(), 7);
    EXPECT_TRUE(row_words(session.at_wait(4), 3).starts_with("\"GREETINGS,\""));
    EXPECT_TRUE(row_words(session.at_wait(5), 3).starts_with("     \"AS YOU MIGHT"));
    // The 29 leading blanks put the text at column 30.
    EXPECT_EQ(row_words(session.at_wait(6), 15), std::string(29, ' ') + "THE LIGHTS WENT OUT!");
    // The seventh wait is the first line of the dialogue.
    EXPECT_TRUE(find_text(session.at_wait(7), "[BOJ]: HEY THE LIGHTS WENT OUT!").has_value());
  }
}

TEST(Introduction, KeysTypedAheadPassAllThreePages) {
  Session session("xxY" "abc");
  session.settings.before_wait = [](headless::WaitControl& at) {
    if (at.wait() == 3) at.type_ahead();  // the menu's "Y" and three more keys at once
  };
  // Because the four keys are already waiting, the three pages' waits are answered at once and are
  // not counted as waits.
  session.run();
  // The next wait after the menu's is the first dialogue line's.
  ASSERT_EQ(session.waits(), 4);
  // The border is still black at the dialogue's wait, left so by the lights-out page.
  EXPECT_EQ(session.at_wait(4).border_colour(), 0);
  EXPECT_TRUE(find_text(session.at_wait(4), "[BOJ]: HEY THE LIGHTS WENT OUT!").has_value());
}

}  // namespace
}  // namespace script_test
