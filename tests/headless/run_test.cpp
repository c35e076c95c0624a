// The headless run every tool, test and benchmark uses: keys in both forms,
// typed ahead or one per wait, the waits kept, the callback before each
// wait, the endings and what the display shows at the end.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock_random.h"
#include "console/cp437.h"
#include "headless/run.h"
#include "script/script.h"
#include "script/screens.h"

namespace headless {
namespace {

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// The row's glyphs as text (code page 437 bytes), trailing blanks removed.
std::string row_words(const console::Console& screen, int row) {
  std::string glyphs;
  for (int column = 1; column <= console::kColumns; ++column) glyphs += static_cast<char>(screen.at(row, column).glyph);
  glyphs.erase(glyphs.find_last_not_of(' ') + 1);
  return glyphs;
}

const std::string kMenuQuestion = std::string(19, ' ') + "WOULD YOU LIKE TO SEE THE INTRODUCTION (Y/N)";
const std::string kFirstColourPage = std::string(29, ' ') + "COLORED CODE = 2";

// The row of the screen at one key wait of the real script.
std::string row_at_wait(RunSettings settings, int wait, int row) {
  settings.keep_wait = every_wait;
  const RunResult result = run_headless(script::run, settings);
  const console::Console* screen = result.at_wait(wait);
  if (screen == nullptr) {
    ADD_FAILURE() << "wait " << wait << " not reached (" << result.waits_reached << " waits)";
    return {};
  }
  return row_words(*screen, row);
}

TEST(HeadlessRun, KeysReachTheProgramAsWritten) {
  // Keys as read: whatever the lock state, a listed "Y" arrives as "Y".
  // Keys as typed: the lock state applies, so with Caps Lock "y" is "Y".
  struct Case {
    std::uint8_t flags;
    KeyForm form;
    const char* read;
  };
  const Case cases[] = {
      {64, KeyForm::kAsRead, "YyQ5<"},
      {0, KeyForm::kAsRead, "YyQ5<"},
      {64, KeyForm::kAsTyped, "yYq5<"},
      {0, KeyForm::kAsTyped, "YyQ5<"},
  };
  for (const Case& c : cases) {
    std::string read;
    RunSettings settings;
    settings.keys = bytes("YyQ5<");
    settings.key_form = c.form;
    run_headless(
        [&](console::Runtime& rt) {
          rt.set_keyboard_flags(c.flags);
          while (true) read += rt.read_keys(1).view();
        },
        settings);
    EXPECT_EQ(read, c.read) << "flags " << int(c.flags);
  }
}

TEST(HeadlessRun, MenuKeysTakeTheirWay) {
  // "T" at the menu shows the colour test; "t" only redraws the menu. As
  // the terminal sends them, the unshifted "t" is the one that is taken.
  RunSettings capital, small, typed;
  capital.keys = bytes("  T");
  small.keys = bytes("  t");
  typed.keys = bytes("  t");
  typed.key_form = KeyForm::kAsTyped;
  EXPECT_EQ(row_at_wait(capital, 4, 15), kFirstColourPage);
  EXPECT_EQ(row_at_wait(small, 4, 13), kMenuQuestion);
  EXPECT_EQ(row_at_wait(typed, 4, 15), kFirstColourPage);
}

TEST(HeadlessRun, EndingsAndTheEndScreen) {
  struct Case {
    const char* keys;
    Ending ending;
    int waits;
    int border;
    int report_row;  // 0 => no report
  };
  const Case cases[] = {
      {"", Ending::kInputEnded, 1, 0, 0},        // stops at the title screen
      {"  ", Ending::kInputEnded, 3, 1, 0},      // at the menu, border blue
      {" Q", Ending::kProgramEnd, 2, 0, 0},      // "Q" on the notice: border back to black
      {"  N", Ending::kRuntimeError, 3, 0, 15},  // no module file: error 53 under the menu
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    RunSettings settings;
    settings.keys = bytes(c.keys);
    settings.keep_wait = every_wait;
    const RunResult result = run_headless(script::run, settings);
    EXPECT_EQ(result.ending, c.ending);
    EXPECT_EQ(result.waits_reached, c.waits);
    ASSERT_EQ(result.kept_waits.size(), static_cast<std::size_t>(c.waits));
    for (int w = 0; w < c.waits; ++w) EXPECT_EQ(result.kept_waits[static_cast<std::size_t>(w)].wait, w + 1);
    EXPECT_EQ(result.end_screen.border_colour(), c.border);
    // The script's own screen keeps the border it set and has no report.
    EXPECT_EQ(result.script_screen.border_colour(), c.waits >= 2 ? 1 : 0);
    if (c.ending == Ending::kInputEnded) {
      EXPECT_EQ(result.end_screen, result.kept_waits.back().screen);
    }
    if (c.report_row != 0) {
      EXPECT_EQ(result.error_code, 53);
      ASSERT_TRUE(result.error.has_value());
      EXPECT_EQ(result.error->position(), 10566u);
      EXPECT_EQ(row_words(result.end_screen, c.report_row), "Error 53 at pgm-ctr: 10566");
      EXPECT_EQ(row_words(result.script_screen, c.report_row), "");
    } else {
      EXPECT_FALSE(result.error.has_value());
    }
  }
}

TEST(HeadlessRun, HandOverWhenTheModuleIsThere) {
  RunSettings settings;
  settings.keys = bytes("  N");
  settings.present_files = {"DREVAV4.DAT"};
  const RunResult result = run_headless(script::run, settings);
  EXPECT_EQ(result.ending, Ending::kHandOver);
  EXPECT_EQ(result.hand_over_path, "DREVAV4.DAT");
  EXPECT_EQ(result.end_screen.border_colour(), 1);  // left as the menu set it
  EXPECT_EQ(result.end_screen, result.script_screen);
}

TEST(HeadlessRun, KeysTypedAheadAnswerTheNextWaitsAndTheRestStayQueued) {
  // All at the first wait: the title, the notice and the menu's "N" pass
  // at once, and the keys after the hand-over stay queued for the module.
  RunSettings all;
  all.keys = bytes("  Nzq");
  all.typed_ahead = true;
  all.present_files = {"DREVAV4.DAT"};
  const RunResult ahead = run_headless(script::run, all);
  EXPECT_EQ(ahead.ending, Ending::kHandOver);
  EXPECT_EQ(ahead.waits_reached, 1);
  EXPECT_EQ(ahead.keys_queued, (std::deque<std::uint8_t>{'z', 'q'}));

  // From the callback at the menu's wait on: the same end, with three waits.
  RunSettings later = all;
  later.typed_ahead = false;
  later.before_wait = [](WaitControl& at) {
    if (at.wait() == 3) at.type_ahead();
  };
  const RunResult from_menu = run_headless(script::run, later);
  EXPECT_EQ(from_menu.waits_reached, 3);
  EXPECT_EQ(from_menu.keys_queued, (std::deque<std::uint8_t>{'z', 'q'}));
  EXPECT_EQ(from_menu.keyboard_flags.value, 64);
}

TEST(HeadlessRun, TheCallbackSeesEachWaitsScreenAndMovesTheClock) {
  RunSettings settings;
  settings.keys = bytes("  T");
  std::vector<int> borders;
  std::vector<double> seconds;
  settings.before_wait = [&](WaitControl& at) {
    borders.push_back(at.runtime().console().border_colour());
    at.set_ticks(console::ticks_at(3600.0 * at.wait()));
  };
  run_headless(script::run, settings);
  EXPECT_EQ(borders, (std::vector<int>{0, 1, 1, 1}));  // title, notice, menu, colour page

  // The clock reads the time set at the last wait.
  RunSettings clock;
  clock.keys = bytes("ab");
  clock.before_wait = [](WaitControl& at) { at.set_ticks(console::ticks_at(3600.0 * at.wait())); };
  run_headless(
      [&](console::Runtime& rt) {
        for (int i = 0; i < 3; ++i) {
          rt.read_keys(1);
          seconds.push_back(rt.timer_seconds());
        }
      },
      clock);
  ASSERT_EQ(seconds.size(), 2u);  // the third wait finds no key
  EXPECT_NEAR(seconds[0], 3600, console::kSecondsPerTick);
  EXPECT_NEAR(seconds[1], 7200, console::kSecondsPerTick);
}

TEST(HeadlessRun, OneScreenAloneWithCapsLockOn) {
  // The notice screen alone, as the title leaves the keyboard: it waits on
  // the (empty) title screen first, then on the notice, where "q" typed
  // without Shift arrives as "Q" and ends the program.
  RunSettings settings;
  settings.keys = bytes("xq");
  settings.key_form = KeyForm::kAsTyped;
  settings.keyboard_flags = console::KeyboardFlags::kCapsLock;
  settings.keep_wait = every_wait;
  const RunResult result = run_headless(script::notice_screen, settings);
  EXPECT_EQ(result.ending, Ending::kProgramEnd);
  ASSERT_EQ(result.kept_waits.size(), 2u);
  EXPECT_EQ(row_words(result.kept_waits[0].screen, 13), "");
  EXPECT_NE(row_words(result.kept_waits[1].screen, 13).find("IS REGARDED AS SHAREWARE"), std::string::npos);
  EXPECT_EQ(result.script_screen, result.kept_waits[1].screen);
  EXPECT_EQ(result.keyboard_flags.value, console::KeyboardFlags::kCapsLock);
}

TEST(HeadlessRun, AScriptThatReturnsIsToldApart) {
  RunSettings settings;
  settings.ticks = console::ticks_at(21 * 3600 + 30 * 60);
  double seconds = 0;
  const RunResult result = run_headless([&](console::Runtime& rt) { seconds = rt.timer_seconds(); }, settings);
  EXPECT_EQ(result.ending, Ending::kReturned);
  EXPECT_EQ(result.waits_reached, 0);
  EXPECT_NEAR(seconds, 21 * 3600 + 30 * 60, console::kSecondsPerTick);
}

}  // namespace
}  // namespace headless
