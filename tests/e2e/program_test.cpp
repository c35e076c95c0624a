// The built program in a pseudo-terminal, read back through a terminal
// emulator: what the terminal shows at each key wait must be exactly the
// console of the same run played headless.
#include <termios.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "headless/run.h"
#include "script/script.h"
#include "tests/e2e/pty_harness.h"

namespace e2e {
namespace {

constexpr int kWaitMs = 10'000;
constexpr std::string_view kFrameEnd = "\x1b[?2026l";

// The program in a directory of its own without DREVAV4.DAT.
LaunchOptions program(const ScratchDirectory& directory, std::vector<std::string> args = {"--blink=terminal"}) {
  LaunchOptions options;
  options.program = DREVAKOSH_BINARY;
  options.args = std::move(args);
  options.working_dir = directory.path();
  return options;
}

// Sends one key and waits for the frame it causes to arrive whole.
::testing::AssertionResult press(PtySession& session, std::string_view key) {
  const std::size_t from = session.output().size();
  if (!session.send(key)) return ::testing::AssertionFailure() << "key " << key << " not sent";
  if (!session.wait_for_output(kFrameEnd, from, kWaitMs)) return ::testing::AssertionFailure() << "no frame after key " << key;
  return ::testing::AssertionSuccess();
}

// Waits for the first frame after byte `from` of the output that changes
// the picture, and compares the picture as that frame left it (later frames
// may have come in the meantime) with the console.
::testing::AssertionResult first_change_shows(PtySession& session, std::size_t from, const console::Console& expected) {
  TerminalScreen before(session.screen().rows(), session.screen().columns());
  before.feed(std::string_view(session.output()).substr(0, from));
  TerminalScreen replay(session.screen().rows(), session.screen().columns());
  replay.feed(std::string_view(session.output()).substr(0, from));
  for (std::size_t at = from;;) {
    if (!session.wait_for_output(kFrameEnd, at, kWaitMs)) {
      return ::testing::AssertionFailure() << "no frame changed the picture; the screen shows\n"
                                           << session.screen().row_text(13) << "\n" << session.screen().row_text(15);
    }
    const std::size_t end = session.output().find(kFrameEnd, at) + kFrameEnd.size();
    replay.feed(std::string_view(session.output()).substr(at, end - at));
    at = end;
    if (!same_picture(replay, before)) return screen_matches(replay, expected);
  }
}

TEST(Program, EveryScreenUpToTheBlackoutMatchesTheConsole) {
  // Title, notice, menu, two colour pages and Q, the distribution notice and
  // a key, then Y and the three introduction pages.
  const std::string keys = "xxtaqcxyabc";
  const std::vector<console::Console> expected = headless_waits(keys);
  ASSERT_EQ(expected.size(), keys.size() + 1);

  ScratchDirectory directory;
  PtySession session(program(directory));
  ASSERT_TRUE(session.wait_for_output(kFrameEnd, 0, kWaitMs)) << session.output();
  for (std::size_t wait = 0; wait < keys.size(); ++wait) {
    EXPECT_TRUE(screen_matches(session.screen(), expected[wait])) << "at wait " << wait + 1;
    ASSERT_TRUE(press(session, keys.substr(wait, 1)));
  }
  // The first dialogue line's place follows from the real clock: only its
  // black screen is checked.
  EXPECT_EQ(session.screen().cell(25, 80).bg, palette_rgb(0));
}

TEST(Program, KeysTypedAheadAnswerTheNextWaitsInOrder) {
  // Two keys at once pass the title and the notice; "t" and three more
  // keys step the colour test to code 5.
  ScratchDirectory directory;
  PtySession session(program(directory));
  ASSERT_TRUE(session.wait_for_output(kFrameEnd, 0, kWaitMs));
  ASSERT_TRUE(session.send("ab"));
  ASSERT_TRUE(session.wait_for_text("WOULD YOU LIKE TO SEE THE INTRODUCTION (Y/N)", kWaitMs));
  ASSERT_TRUE(session.send("t\x1b[A\x1bOP\x03"));  // an arrow, F1 and Ctrl+C: one key each
  ASSERT_TRUE(session.wait_for_text("COLORED CODE = 5", kWaitMs)) << session.screen().row_text(15);
  // Ctrl+C is a key, not an end: the program goes on to the next page.
  ASSERT_TRUE(session.send("x"));
  EXPECT_TRUE(session.wait_for_text("COLORED CODE = 6", kWaitMs)) << session.screen().row_text(15);
  EXPECT_FALSE(session.wait_exit(0).has_value()) << "the program ended";
}

TEST(Program, QOnTheNoticeScreenEndsAndGivesTheTerminalBack) {
  const std::vector<console::Console> expected = headless_waits("xq");
  ASSERT_EQ(expected.size(), 2u);
  ScratchDirectory directory;
  PtySession session(program(directory));
  ASSERT_TRUE(session.wait_for_output(kFrameEnd, 0, kWaitMs));
  ASSERT_TRUE(press(session, "x"));
  ASSERT_TRUE(session.send("q"));  // Caps Lock: the unshifted key is "Q"
  const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(to_string(*status), "exit 0");

  // The notice screen stays whole, the cursor shown at row 22, column 1.
  EXPECT_TRUE(left_as_picture(session, expected[1]));
  EXPECT_EQ(session.screen().cursor(), (console::Position{22, 1}));
  ASSERT_TRUE(session.modes_after_exit().has_value());
  const termios& modes = *session.modes_after_exit();
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG));
  EXPECT_EQ(modes.c_iflag & ICRNL, static_cast<tcflag_t>(ICRNL));
  // The window background is given back as the terminal reported it.
  EXPECT_EQ(session.screen().default_background(), "rgb:0000/0000/0000");
}

TEST(Program, ShiftedMenuLettersOnlyRedrawTheMenu) {
  // With Shift the menu letters arrive as y n c t, which the menu does not
  // take. After each pair of them a key the menu takes follows; the first
  // frame that changes the picture must be that key's screen. The orders are
  // chosen so that no shifted letter, taken wrongly, could lead to it.
  const std::vector<console::Console> expected = headless_waits("ab" "YNc" "x" "TCy");
  ASSERT_EQ(expected.size(), 10u);
  ScratchDirectory directory;
  PtySession session(program(directory));
  ASSERT_TRUE(session.wait_for_output(kFrameEnd, 0, kWaitMs));
  ASSERT_TRUE(session.send("ab"));
  ASSERT_TRUE(session.wait_for_text("(Y/N)", kWaitMs));
  ASSERT_TRUE(session.wait_until([&](const TerminalScreen& s) { return screen_matches(s, expected[2]); }, kWaitMs));

  std::size_t from = session.output().size();
  ASSERT_TRUE(session.send("YNc"));  // Y and N, then C: the distribution notice
  EXPECT_TRUE(first_change_shows(session, from, expected[5]));
  from = session.output().size();
  ASSERT_TRUE(session.send("x"));  // back to the menu
  ASSERT_TRUE(first_change_shows(session, from, expected[6]));
  from = session.output().size();
  ASSERT_TRUE(session.send("TCy"));  // T and C, then Y: the introduction
  EXPECT_TRUE(first_change_shows(session, from, expected[9]));
}

TEST(Program, MissingModuleFileIsReportedBelowTheMenu) {
  ScratchDirectory directory;
  PtySession session(program(directory));
  ASSERT_TRUE(session.wait_for_output(kFrameEnd, 0, kWaitMs));
  ASSERT_TRUE(session.send("abn"));
  const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(to_string(*status), "exit 0");
  EXPECT_EQ(session.screen().row_text(15), "Error 53 at pgm-ctr: 10566");
  EXPECT_EQ(session.screen().cell(15, 1).fg, palette_rgb(7));
  EXPECT_EQ(session.screen().cell(15, 1).bg, palette_rgb(0));
  EXPECT_TRUE(session.screen().cursor_visible());
  EXPECT_EQ(session.screen().cursor(), (console::Position{15, 27}));
}

// The colour form follows the environment, GNU screen taking 256 colours
// whatever COLORTERM says, and --colors= overrides it; every form shows the
// palette.
TEST(Program, ColoursInTheFormTheTerminalShows) {
  enum class Form { kRgb, k256, k16 };
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;  // added to the default (xterm-256color, truecolor)
    const char* option;
    Form form;
  };
  const Case cases[] = {
      {"truecolor announced", {}, nullptr, Form::kRgb},
      {"GNU screen by STY", {{"STY", "4321.pts-1.host"}}, nullptr, Form::k256},
      {"GNU screen by TERM", {{"TERM", "screen.xterm-256color"}}, nullptr, Form::k256},
      {"tmux naming itself screen", {{"TERM", "screen"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}, nullptr, Form::kRgb},
      {"--colors=truecolor in screen", {{"STY", "4321.pts-1.host"}}, "--colors=truecolor", Form::kRgb},
      {"--colors=256", {}, "--colors=256", Form::k256},
      {"--colors=16", {}, "--colors=16", Form::k16},
  };
  const console::Console title = headless_waits("")[0];
  for (const Case& c : cases) {
    ScratchDirectory directory;
    LaunchOptions options = program(directory, c.option != nullptr ? std::vector<std::string>{"--blink=terminal", c.option}
                                                        : std::vector<std::string>{"--blink=terminal"});
    for (const auto& [name, value] : c.env) options.env[name] = value;
    PtySession session(options);
    ASSERT_TRUE(session.wait_for_text("DREVA KOSH", kWaitMs)) << c.name;
    ASSERT_TRUE(session.wait_for_output(kFrameEnd, 0, kWaitMs)) << c.name;
    EXPECT_TRUE(screen_matches(session.screen(), title, CompareOptions{.colour_tolerance = c.form == Form::k256 ? 12 : 0}))
        << c.name;
    // Row 2 is the backdrop: blue on light grey.
    const TerminalCell cell = session.screen().cell(2, 1);
    switch (c.form) {
      case Form::kRgb: EXPECT_EQ(cell.bg_source, ColourSource::kRgb) << c.name; break;
      case Form::k256:
        EXPECT_EQ(cell.bg_source, ColourSource::kIndexed) << c.name;
        EXPECT_GE(cell.bg_index, 16) << c.name;
        break;
      case Form::k16:
        EXPECT_EQ(cell.bg_source, ColourSource::kIndexed) << c.name;
        EXPECT_LT(cell.bg_index, 16) << c.name;
        break;
    }
  }
}

TEST(Program, BlinkingTextIsDrawnInBothPhasesByDefault) {
  ScratchDirectory directory;
  PtySession session(program(directory, {}));
  ASSERT_TRUE(session.wait_for_output(kFrameEnd, 0, kWaitMs));
  ASSERT_TRUE(press(session, "x"));
  // Row 5, column 30 holds the blinking "D" of the notice screen's title.
  auto hidden = [](const TerminalScreen& s) {
    const TerminalCell cell = s.cell(5, 30);
    return cell.glyph == 0 || cell.glyph == U' ' || cell.fg == cell.bg;
  };
  auto shown = [](const TerminalScreen& s) { return s.cell(5, 30).glyph == U'D' && s.cell(5, 30).fg == palette_rgb(14); };
  EXPECT_TRUE(session.wait_until(hidden, 2000));
  EXPECT_TRUE(session.wait_until(shown, 2000));
  EXPECT_FALSE(session.screen().cell(5, 30).blink) << "the program blinks the cell itself";
}

TEST(Program, ListedKeysAnswerOneWaitEachThenTheKeyboardGoesOn) {
  // --keys reads the notation of the capture tool: Enter twice passes the
  // title and the notice, T (as read, Caps Lock already applied) opens the
  // colour test; the next key typed steps it on.
  const std::vector<console::Console> expected = headless_waits("\r\rtx");
  ASSERT_EQ(expected.size(), 5u);

  ScratchDirectory directory;
  PtySession session(program(directory, {"--blink=terminal", "--keys", "<enter><enter>T"}));
  ASSERT_TRUE(session.wait_for_text("COLORED CODE = 2", kWaitMs)) << session.screen().row_text(15);
  ASSERT_TRUE(session.wait_for_output(kFrameEnd, 0, kWaitMs));
  EXPECT_TRUE(screen_matches(session.screen(), expected[3]));
  // The listed keys are used up: the program waits here for the keyboard.
  session.pump(300);
  EXPECT_TRUE(session.screen().contains("COLORED CODE = 2")) << session.screen().row_text(15);
  ASSERT_TRUE(press(session, "x"));
  EXPECT_TRUE(screen_matches(session.screen(), expected[4]));
}

TEST(Program, BadListedKeysAreAUsageError) {
  // Refused before the terminal is touched: the one usage line, status 2.
  ScratchDirectory directory;
  PtySession session(program(directory, {"--keys", "<enter><nokey>"}));
  const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(to_string(*status), "exit 2");
  EXPECT_NE(session.output().find("drevakosh: bad --keys: "), std::string::npos) << session.output();
  EXPECT_EQ(session.output().find("\x1b["), std::string::npos) << "the terminal was written to";
}

TEST(Program, ALocaleThatIsNotUtf8IsRefusedInOneLine) {
  struct Case {
    const char* lang;
    bool refused;
  };
  const Case cases[] = {
      {"C", true},
      {"POSIX", true},
      {"xx_YY.UTF-8", false},  // not installed, but named UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    ScratchDirectory directory;
    LaunchOptions options = program(directory);
    options.env["LANG"] = c.lang;
    options.env.erase("LC_ALL");
    options.env.erase("LC_CTYPE");
    PtySession session(options);
    if (!c.refused) {
      EXPECT_TRUE(session.wait_for_text("GLiMMeRS", kWaitMs)) << session.output();
      continue;
    }
    const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(to_string(*status), "exit 1");
    // The one line, and nothing else: the terminal is left untouched.
    EXPECT_EQ(session.output(),
              "drevakosh: the locale's character set is ANSI_X3.4-1968, not UTF-8, and the screen's lines and shades "
              "need it; run it in a UTF-8 locale, for example LC_ALL=C.UTF-8 drevakosh\r\n");
  }
}

}  // namespace
}  // namespace e2e
