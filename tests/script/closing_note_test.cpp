/*
 * Runs whole scripted sessions, driven by a key string, to check the closing note page and the
 * hand-over that follows it, either after the note or after N at the menu. Session::at_wait(n)
 * gives the screen held at the nth wait, and settings.before_wait acts on a wait before it runs,
 * here to type keys ahead. With DREVAV4.DAT present a session ends in a hand-over to that path;
 * without it, it ends with error 53, reported on the row below where the cursor was left. Both
 * endings must leave the last screen, its colours and the remaining keys as they were.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/script/screen_check.h"

namespace script_test {
namespace {

using namespace std::string_literals;

constexpr int kNoteWait = 45;  // 3 before the menu's key, 3 pages, 36 lines, 2 screens, the note
// At the menu wait the script reads the key that chooses, so "xxN" leaves straight from there.
constexpr int kMenuWait = 3;

// Keys through the whole introduction up to the note page, then its key.
std::string keys_to_the_note(const std::string& note_key) { return "xxY" "abc" + std::string(38, 'k') + note_key; }

// The whole screen is white on blue, with the note's text on rows 1 to 10.
ExpectedScreen finished_note() {
  const std::uint8_t white_on_blue = on(15, 1);
  ExpectedScreen screen;
  screen.fill(1, 25, 1, 80, kBlank, white_on_blue)
      .text(1, 23, "... AND THAT'S WHEN IT ALL BEGAN...", white_on_blue)
      .text(3, 28, "THE NOTE ON THE TABLE READ:", white_on_blue)
      .text(5, 1, "\"WELCOME TO HORROR POINT. LET US ASSURE YOU, ONLY ONE OF YOU WILL REMAIN", white_on_blue)
      .text(6, 1, " BY SUNRISE. HOW ALL OF YOU OTHERS WILL BE - DISMISSED, SO TO SPEAK, DEPENDS", white_on_blue)
      .text(7, 1, " ON THE ACTIONS YOU TAKE.", white_on_blue)
      .text(8, 1, " THOUGH I DO ASSURE YOU THIS - THE FINAL REWARD... IS WELL WORTH THE WAIT.", white_on_blue)
      .text(9, 1, "                      SINCERELY SIGNED,", white_on_blue)
      .text(10, 1, "                             YOUR HAUNTING HOSTS.", white_on_blue);
  return screen;
}

TEST(ClosingNote, NotePageMatchesItsTable) {
  Session session(keys_to_the_note(""));
  session.run();
  const console::Console& note = session.at_wait(kNoteWait);
  EXPECT_TRUE(finished_note().matches(note));
  // Rows 2 and 4 are blank, hence 0; row 1 starts at column 23 and holds 35 characters, so it ends
  // at 23 + 35 - 1 = 57.
  const int ends[] = {57, 0, 54, 0, 72, 76, 25, 74, 39, 49};
  for (int row = 1; row <= 10; ++row) EXPECT_EQ(end_column(note, row), ends[row - 1]) << "row " << row;
  EXPECT_EQ(note.border_colour(), 1);
  EXPECT_FALSE(note.cursor_visible());
  EXPECT_EQ(note.cursor(), (console::Position{11, 1}));
}

TEST(HandOverRecord, BothPathsStartTheModuleFileOrReportError53) {
  struct Case {
    const char* name;
    std::string keys;
    bool file_present;
    int last_wait;        // the wait whose screen the hand-over leaves
    int cursor_row;       // where that screen leaves the cursor
    int report_row;       // where a failed hand-over's report stands
  };
  // Any key after the note leads to the hand-over, and a failed one reports on the row just below
  // the cursor row.
  const Case cases[] = {
      {"after the note, no module file", keys_to_the_note("x"), false, kNoteWait, 11, 12},
      {"after the note, with Q", keys_to_the_note("Q"), false, kNoteWait, 11, 12},
      {"after the note, with Ctrl+C", keys_to_the_note("\x03"), false, kNoteWait, 11, 12},
      {"after the note, module file there", keys_to_the_note("x"), true, kNoteWait, 11, 0},
      {"N at the menu, no module file", "xxN", false, kMenuWait, 14, 15},
      {"N at the menu, module file there", "xxN", true, kMenuWait, 14, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The session's files: only DREVAV4.DAT, or none at all.
    Session session(c.keys, c.file_present ? std::vector<std::string>{"DREVAV4.DAT"} : std::vector<std::string>{});
    session.run();
    // No wait after the last one: the hand-over came straight after its key.
    EXPECT_EQ(session.waits(), c.last_wait);
    const console::Console& left = session.result.script_screen;
    EXPECT_EQ(left, session.at_wait(c.last_wait)) << "the hand-over changes nothing on the screen";
    EXPECT_EQ(left.cursor(), (console::Position{c.cursor_row, 1}));
    EXPECT_EQ(left.current_attribute(), on(15, 1));
    EXPECT_EQ(left.border_colour(), 1);
    EXPECT_EQ(session.result.keyboard_flags.value, 64);

    if (c.file_present) {
      EXPECT_EQ(session.result.ending, Ending::kHandOver);
      EXPECT_EQ(session.result.hand_over_path, "DREVAV4.DAT");
      continue;
    }
    ASSERT_EQ(session.result.ending, Ending::kRuntimeError);
    EXPECT_EQ(session.result.error->code(), 53);
    EXPECT_EQ(session.result.error->position(), 10566u);
    const console::Console& report = session.result.end_screen;
    ExpectedScreen expected;
    // "Error 53 at pgm-ctr: 10566" is 26 characters, in grey on black from column 1, hence end
    // column 26.
    expected.text(c.report_row, 1, "Error 53 at pgm-ctr: 10566", 0x07);
    EXPECT_TRUE(expected.matches(report));
    EXPECT_EQ(end_column(report, c.report_row), 26);
    // Everything above the report stays.
    for (int row = 1; row < c.report_row; ++row) EXPECT_EQ(row_text(report, row), row_text(left, row)) << "row " << row;
  }
}

TEST(HandOverRecord, KeysTypedAheadStayForTheModule) {
  // The s suffix makes the joined literal a std::string that keeps the trailing NUL key.
  Session session("xxN" "zq\0"s, {"DREVAV4.DAT"});
  session.settings.before_wait = [](headless::WaitControl& at) {
    // At the menu wait the keys after N arrive at once, so z, q and NUL are still queued, in
    // order, when the hand-over happens.
    if (at.wait() == kMenuWait) at.type_ahead();
  };
  session.run();
  ASSERT_EQ(session.result.ending, Ending::kHandOver);
  const std::deque<std::uint8_t> left{'z', 'q', 0};
  EXPECT_EQ(session.result.keys_queued, left);
}

}  // namespace
}  // namespace script_test
