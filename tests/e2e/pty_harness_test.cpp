// The harness itself, checked with small shell programs whose output is
// known exactly.

#include "tests/e2e/pty_harness.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>

#include <string>
#include <vector>

namespace e2e {
namespace {

// Generous: only a broken harness or program runs into these.
constexpr int kWaitMs = 10'000;

LaunchOptions shell(const std::string& script) {
  LaunchOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", script};
  return options;
}

TEST(PtyHarness, ReadsColoursBlinkGlyphsAndCursorFromTheProgram) {
  // Row 1: A in 24-bit brown on 256-colour 19 (the cube's 0,0,AF); B red on
  // ANSI blue (the VGA palette), blinking and bold; a UTF-8 light shade with
  // the blink switched off again. Then the cursor is hidden.
  const std::string bytes =
      "\033[38;2;170;85;0;48;5;19mA"
      "\033[31;44;5;1mB"
      "\033[25;22m\342\226\221"
      "\033[0m\033[?25l";
  PtySession session(shell("printf '" + bytes + "'; exit 3"));
  const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(to_string(*status), "exit 3");

  const TerminalScreen& screen = session.screen();
  const TerminalCell a = screen.cell(1, 1);
  EXPECT_EQ(a.glyph, U'A');
  EXPECT_EQ(a.fg_source, ColourSource::kRgb);
  EXPECT_EQ(a.fg, (Rgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(a.bg_source, ColourSource::kIndexed);
  EXPECT_EQ(a.bg_index, 19);
  EXPECT_EQ(a.bg, (Rgb{0x00, 0x00, 0xAF}));
  EXPECT_FALSE(a.blink);

  const TerminalCell b = screen.cell(1, 2);
  EXPECT_EQ(b.glyph, U'B');
  EXPECT_EQ(b.fg_source, ColourSource::kIndexed);
  EXPECT_EQ(b.fg_index, 1);
  EXPECT_EQ(b.fg, palette_rgb(4));  // ANSI red is PC red
  EXPECT_EQ(b.bg, palette_rgb(1));  // ANSI blue is PC blue
  EXPECT_TRUE(b.blink);
  EXPECT_TRUE(b.bold);

  const TerminalCell shade = screen.cell(1, 3);
  EXPECT_EQ(shade.glyph, U'\u2591');
  EXPECT_FALSE(shade.blink);
  EXPECT_FALSE(shade.bold);
  EXPECT_EQ(shade.fg, palette_rgb(4));

  const TerminalCell untouched = screen.cell(2, 1);
  EXPECT_EQ(untouched.fg_source, ColourSource::kDefault);
  EXPECT_EQ(untouched.bg_source, ColourSource::kDefault);

  EXPECT_FALSE(screen.cursor_visible());
  EXPECT_EQ(screen.row_text(1), "AB\u2591");
  // Every byte the program wrote, nothing else.
  EXPECT_EQ(session.output(), bytes);
}

TEST(PtyHarness, WaitsForBytesInTheOutput) {
  PtySession session(shell("printf 'first '; sleep 0.05; printf 'frame\\033[?2026l'; sleep 0.05; printf 'second'"));
  ASSERT_TRUE(session.wait_for_output("\033[?2026l", 0, kWaitMs));
  EXPECT_TRUE(session.screen().contains("first frame"));
  const std::size_t mark = session.output().size();
  EXPECT_TRUE(session.wait_for_output("second", mark, kWaitMs));
  // Bytes before the mark do not count; the program ends without sending them again.
  EXPECT_FALSE(session.wait_for_output("first", mark, kWaitMs));
  EXPECT_TRUE(session.output_closed());
}

TEST(PtyHarness, ReportsHowTheProgramEnded) {
  struct Case {
    const char* script;
    ExitStatus status;
  };
  const Case cases[] = {
      {"exit 0", {true, 0, 0}},
      {"exit 7", {true, 7, 0}},
      {"kill -TERM $$", {false, -1, SIGTERM}},
      {"kill -KILL $$", {false, -1, SIGKILL}},
  };
  for (const Case& c : cases) {
    PtySession session(shell(c.script));
    const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << c.script;
    EXPECT_EQ(*status, c.status) << c.script << ": " << to_string(*status);
    EXPECT_TRUE(session.output_closed()) << c.script;
  }
}

TEST(PtyHarness, SignalEndsAProgramThatWaits) {
  PtySession session(shell("echo waiting; read line"));
  ASSERT_TRUE(session.wait_for_text("waiting", kWaitMs));
  // Still reading: blocked in read on the terminal.
  EXPECT_TRUE(session.wait_until([&](const TerminalScreen&) { return current_system_call(session.pid()) == SYS_read; },
                                 kWaitMs));
  session.signal(SIGINT);
  const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->signal, SIGINT);
}

TEST(PtyHarness, KeysArriveAsTheBytesSent) {
  PtySession session(shell("stty raw -echo; echo ready; head -c 6 | od -An -tx1; exit 0"));
  ASSERT_TRUE(session.wait_for_text("ready", kWaitMs));
  ASSERT_TRUE(session.send("a\033[A\r\003"));
  EXPECT_TRUE(session.wait_for_text("61 1b 5b 41 0d 03", kWaitMs)) << session.output();
  ASSERT_TRUE(session.wait_exit(kWaitMs).has_value());
  EXPECT_EQ(session.exit_status()->code, 0);
}

TEST(PtyHarness, AnswersQueriesLikeATerminal) {
  // The program reads the answers in raw mode and shows them with ESC as E.
  struct Case {
    const char* query;
    int answer_length;
    const char* shown;
  };
  const Case cases[] = {
      {"\\033[3;7H\\033[6n", 6, "E[3;7R"},                       // cursor position
      {"\\033]11;?\\033\\\\", 25, "E]11;rgb:0000/0000/0000E\\"},  // default background
  };
  for (const Case& c : cases) {
    const std::string script = std::string("stty raw -echo; printf '") + c.query + "'; a=$(head -c " +
                               std::to_string(c.answer_length) + " | tr '\\033' E); printf '\\033[10;1H%s' \"$a\"";
    PtySession session(shell(script));
    EXPECT_TRUE(session.wait_for_text(c.shown, kWaitMs)) << c.query << "\n" << session.screen().row_text(10);
  }
}

TEST(PtyHarness, RecordsTheDefaultBackgroundTheProgramSets) {
  PtySession session(shell("printf '\\033]11;rgb:aa/00/00\\033\\\\'; sleep 0.1; printf '\\033]111\\007'"));
  ASSERT_TRUE(session.wait_until([](const TerminalScreen& s) { return !s.default_background().empty(); }, kWaitMs));
  EXPECT_EQ(session.screen().default_background(), "rgb:aa/00/00");
  ASSERT_TRUE(session.wait_exit(kWaitMs).has_value());
  EXPECT_EQ(session.screen().default_background(), "");
  EXPECT_EQ(session.screen().osc_strings(), (std::vector<std::string>{"11;rgb:aa/00/00", "111"}));
}

TEST(PtyHarness, SizeAtStartAndResizeWithSigwinch) {
  LaunchOptions options = shell(
      "trap 'echo resized $(stty size); exit 0' WINCH; echo started $(stty size); "
      "while :; do sleep 0.02; done");
  options.rows = 24;
  options.columns = 90;
  PtySession session(options);
  ASSERT_TRUE(session.wait_for_text("started 24 90", kWaitMs));
  session.resize(30, 100);
  EXPECT_EQ(session.screen().rows(), 30);
  EXPECT_EQ(session.screen().columns(), 100);
  EXPECT_TRUE(session.wait_for_text("resized 30 100", kWaitMs));
  ASSERT_TRUE(session.wait_exit(kWaitMs).has_value());
}

TEST(PtyHarness, DrainsAllOutputBeforeReaping) {
  // The program exits while most of its output is still in the terminal.
  PtySession session(shell("head -c 200000 /dev/zero | tr '\\000' x"));
  const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(session.output().size(), 200000u);
  EXPECT_EQ(session.output().find_first_not_of('x'), std::string::npos);
}

TEST(PtyHarness, TerminalModesAfterExitShowWhatTheProgramLeft) {
  struct Case {
    const char* script;
    bool echo, canonical;
  };
  const Case cases[] = {
      {"true", true, true},
      {"stty raw -echo", false, false},
      {"stty raw -echo; stty sane", true, true},
  };
  for (const Case& c : cases) {
    PtySession session(shell(c.script));
    ASSERT_TRUE(session.wait_exit(kWaitMs).has_value()) << c.script;
    ASSERT_TRUE(session.modes_after_exit().has_value()) << c.script;
    EXPECT_EQ((session.modes_after_exit()->c_lflag & ECHO) != 0, c.echo) << c.script;
    EXPECT_EQ((session.modes_after_exit()->c_lflag & ICANON) != 0, c.canonical) << c.script;
  }
}

TEST(PtyHarness, StartsInTheGivenDirectoryWithTheGivenEnvironment) {
  LaunchOptions options = shell("echo \"dir=$(pwd) value=$DK_VALUE term=$TERM\"");
  options.working_dir = "/tmp";
  options.env["DK_VALUE"] = "seven";
  options.env["TERM"] = "linux";
  PtySession session(options);
  EXPECT_TRUE(session.wait_for_text("dir=/tmp value=seven term=linux", kWaitMs)) << session.output();
}

TEST(PtyHarness, FailureToStartIsAnError) {
  LaunchOptions missing;
  missing.program = "/nonexistent/program";
  EXPECT_THROW(PtySession{missing}, std::runtime_error);
  LaunchOptions bad_dir = shell("true");
  bad_dir.working_dir = "/nonexistent/dir";
  EXPECT_THROW(PtySession{bad_dir}, std::runtime_error);
}

// A console and the bytes that draw it, as a renderer would send them in
// each colour form.
struct Drawing {
  const char* name;
  std::string fg_white_on_blue, fg_red_on_black_blink, fg_yellow_on_brown, black_background;
  int tolerance;
};

TEST(PtyHarness, ComparesTheScreenWithAConsole) {
  const Drawing drawings[] = {
      {"24-bit", "38;2;255;255;255;48;2;0;0;170", "38;2;255;85;85;48;2;0;0;0;5", "38;2;255;255;85;48;2;170;85;0",
       "48;2;0;0;0", 0},
      {"16 colours", "97;44", "91;40;5", "93;43", "40", 0},
      {"256 colours", "38;5;231;48;5;19", "38;5;203;48;5;16;5", "38;5;227;48;5;130", "48;5;16", 12},
  };
  console::Console console;
  console.at(1, 1) = {'H', 0x1F};
  console.at(1, 2) = {'i', 0x1F};
  console.at(3, 5) = {'!', 0x8C};  // blinking light red on black
  console.at(25, 80) = {178, 0x6E};  // ▓ yellow on brown
  for (const Drawing& d : drawings) {
    // Clear with a black background (erase fills with it), then the cells;
    // the bottom right cell with autowrap off so nothing scrolls.
    const std::string script = "printf '\\033[" + d.black_background + "m\\033[2J\\033[H\\033[" + d.fg_white_on_blue +
                               "mHi\\033[3;5H\\033[0;" + d.fg_red_on_black_blink + "m!\\033[0m\\033[?7l\\033[25;80H\\033[" +
                               d.fg_yellow_on_brown + "m\342\226\223\\033[?25l'";
    PtySession session(shell(script));
    ASSERT_TRUE(session.wait_exit(kWaitMs).has_value()) << d.name;
    CompareOptions options;
    options.colour_tolerance = d.tolerance;
    EXPECT_TRUE(screen_matches(session.screen(), console, options)) << d.name;

    // Each kind of difference is found, at its cell.
    console::Console changed = console;
    changed.at(1, 2).glyph = 'o';
    changed.at(3, 5).attribute = 0x0C;    // no longer blinking
    changed.at(25, 80).attribute = 0x6F;  // white instead of yellow
    changed.at(10, 10).attribute = 0x10;  // a blank, now on blue
    changed.set_cursor_visible(true);
    const std::vector<ScreenDifference> differences = compare_with_console(session.screen(), changed, options);
    ASSERT_EQ(differences.size(), 5u) << d.name << "\n" << describe(differences);
    EXPECT_EQ(differences[0].row, 1);
    EXPECT_EQ(differences[0].column, 2);
    EXPECT_NE(differences[0].what.find("glyph"), std::string::npos) << differences[0].what;
    EXPECT_EQ(differences[1].row, 3);
    EXPECT_EQ(differences[1].what, "blink on");
    EXPECT_EQ(differences[2].row, 10);
    EXPECT_NE(differences[2].what.find("bg"), std::string::npos) << differences[2].what;
    EXPECT_EQ(differences[3].row, 25);
    EXPECT_NE(differences[3].what.find("fg"), std::string::npos) << differences[3].what;
    EXPECT_EQ(differences[4].what, "cursor hidden");
  }
}

TEST(PtyHarness, BorderAroundTheConsoleIsCompared) {
  // A 27 x 82 terminal: the extra row and column must show the border.
  LaunchOptions options = shell("printf '\\033[48;2;0;0;170m\\033[2J\\033[48;2;0;0;0m\\033[H\\033[?25l'; "
                                "for r in $(seq 1 25); do printf '\\033[%d;1H\\033[80X' $r; done; sleep 0.05");
  options.rows = 27;
  options.columns = 82;
  PtySession session(options);
  ASSERT_TRUE(session.wait_exit(kWaitMs).has_value());
  console::Console console;
  console.set_border_colour(1);
  EXPECT_TRUE(screen_matches(session.screen(), console));
  console.set_border_colour(2);
  const std::vector<ScreenDifference> differences = compare_with_console(session.screen(), console);
  EXPECT_EQ(differences.size(), 2u * 82u + 25u * 2u) << describe(differences);
  CompareOptions no_border;
  no_border.border = false;
  EXPECT_TRUE(screen_matches(session.screen(), console, no_border));
}

}  // namespace
}  // namespace e2e
