// The ways the program leaves the terminal, in a pseudo-terminal read back
// through libvterm: Q, the hand-over, an error report, the ending signals
// and crashes, a stop and a continue, and what the terminal answered (or
// did not) about its background colour.
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "console/text_output.h"
#include "headless/run.h"
#include "script/script.h"
#include "tests/e2e/pty_harness.h"

namespace e2e {
namespace {

constexpr int kWaitMs = 10'000;
constexpr std::string_view kFrameEnd = "\x1b[?2026l";
const std::string kBuildDirectory = DREVAKOSH_BUILD_DIR;  // holds the example module as DREVAV4.DAT

int count(std::string_view haystack, std::string_view needle) {
  int n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// The process state letter from /proc (T: stopped); '?' once it is gone.
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return '?';
  const std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() ? line[name_end + 2] : '?';
}

bool wait_for_state(pid_t pid, char state, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (process_state(pid) != state) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The OSC strings the program sent to set or reset the window background
// (its query, "11;?", left out).
std::vector<std::string> background_settings(const TerminalScreen& screen) {
  std::vector<std::string> settings;
  for (const std::string& osc : screen.osc_strings()) {
    if ((osc.starts_with("11;") && osc != "11;?") || osc == "111" || osc.starts_with("111;")) settings.push_back(osc);
  }
  return settings;
}

// Whatever the program sent, a shell's prompt written after it shows.
::testing::AssertionResult prompt_shows_after(const PtySession& session, const LaunchOptions& options) {
  TerminalScreen replay(options.rows, options.columns);
  replay.feed(session.output());
  replay.feed("\r\nPROMPT$ ");
  if (replay.contains("PROMPT$")) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the terminal swallowed the prompt; the output ends with "
                                       << ::testing::PrintToString(session.output().substr(
                                              session.output().size() - std::min<std::size_t>(80, session.output().size())));
}

// The notice screen's blinking texts (its title on row 5, "* * PLEASE READ
// * *" on row 11) in their hidden phase.
bool notice_blink_hidden(const TerminalScreen& s) {
  return s.row_text(5).find("D R E V A") == std::string::npos && s.row_text(11).find("PLEASE READ") == std::string::npos;
}

// The screen the program leaves after these keys (as typed), from the
// script played without a terminal: where it ends (Q, an error report), or
// the last key wait's screen when the keys run out there.
console::Console left_after(const std::string& typed) {
  headless::RunSettings settings;
  settings.keys.assign(typed.begin(), typed.end());
  settings.key_form = headless::KeyForm::kAsTyped;
  return headless::run_headless(script::run, settings).end_screen;
}

// The menu with the example module's line under it, as the module leaves
// the screen.
console::Console module_screen() {
  console::Console screen = left_after("ab");
  const std::string_view line = "GAME MODULE: 0 KEY(S) HANDED OVER";
  console::new_line(screen);
  console::print_text(screen, std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
  return screen;
}

class ExitPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SIGQUIT and SIGSEGV end with a core dump by default: none from these runs.
    const rlimit no_core{0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
  }

  // The program with blinking drawn by itself, in a terminal of this size,
  // in an empty directory (no module file there).
  LaunchOptions program(int rows = 25, int columns = 80) const {
    LaunchOptions options;
    options.program = DREVAKOSH_BINARY;
    options.working_dir = directory_.path();
    options.rows = rows;
    options.columns = columns;
    return options;
  }

  ScratchDirectory directory_{"drevakosh-exit"};
};

TEST_F(ExitPathsTest, EndingSignalsAndCrashesLeaveTheTerminalAsQDoes) {
  // A window larger than the screen, and the signal in the hidden blink
  // phase: the outside must be cleared and the blinking title shown, as Q
  // leaves it.
  constexpr int kRows = 30, kColumns = 100;
  PtySession reference(program(kRows, kColumns));
  ASSERT_TRUE(reach_notice(reference));
  ASSERT_TRUE(reference.send("q"));
  ASSERT_TRUE(reference.wait_exit(kWaitMs).has_value());
  ASSERT_TRUE(left_as_picture(reference, left_after("aq")));
  ASSERT_TRUE(reference.screen().contains("* * PLEASE READ * *"));

  for (const int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(strsignal(signal_number));
    PtySession session(program(kRows, kColumns));
    ASSERT_TRUE(reach_notice(session));
    ASSERT_TRUE(session.wait_until(notice_blink_hidden, kWaitMs)) << "no hidden blink phase";
    session.signal(signal_number);
    const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(to_string(*status), "signal " + std::to_string(signal_number));
    EXPECT_TRUE(same_picture(session.screen(), reference.screen()));
    EXPECT_EQ(session.screen().default_background(), reference.screen().default_background());
  }
}

// Whatever draws the blinking, the picture left behind is steady: no cell
// keeps the terminal's own blinking (SGR 5), and blinking text is shown.
TEST_F(ExitPathsTest, TheLastFrameIsSteadyInEveryBlinkMode) {
  const struct {
    const char* name;
    void (*leave)(PtySession&);
  } ways_out[] = {
      {"Q", [](PtySession& s) { ASSERT_TRUE(s.send("q")); }},
      {"SIGTERM", [](PtySession& s) { s.signal(SIGTERM); }},
  };
  for (const char* blink : {"--blink=self", "--blink=terminal", "--blink=off"}) {
    for (const auto& way : ways_out) {
      SCOPED_TRACE(std::string(blink) + ", " + way.name);
      LaunchOptions options = program();
      options.args = {blink};
      PtySession session(options);
      ASSERT_TRUE(reach_notice(session));
      way.leave(session);
      ASSERT_TRUE(session.wait_exit(kWaitMs).has_value()) << "still running";
      EXPECT_TRUE(session.screen().contains("* * PLEASE READ * *"));
      int blinking = 0;
      for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) blinking += session.screen().cell(row, column).blink ? 1 : 0;
      }
      EXPECT_EQ(blinking, 0) << "cells left blinking";
    }
  }
}

TEST_F(ExitPathsTest, ASignalThatCutsAFrameStillLeavesTheWholePicture) {
  const console::Console menu = left_after("ab");
  PtySession session(program());
  ASSERT_TRUE(reach_menu(session));
  // Stuck in the middle of writing a frame.
  ASSERT_TRUE(stall_in_write(session, kWaitMs)) << "the program is not drawing";
  session.signal(SIGTERM);
  ASSERT_TRUE(session.wait_exit(kWaitMs).has_value()) << "still running";
  // The menu whole, drawn again from nothing, the cursor on row 14.
  EXPECT_EQ(menu.cursor(), (console::Position{14, 1}));
  EXPECT_TRUE(left_as_picture(session, menu));
}

TEST_F(ExitPathsTest, EveryWayOutLeavesThePictureWhole) {
  struct Case {
    const char* name;
    std::string directory;  // where the program runs: the module file is there or not
    void (*leave)(PtySession&);
    console::Console left;  // the picture shown just before the end
  };
  const Case cases[] = {
      {"Q on the notice screen", directory_.path(),
       [](PtySession& s) {
         ASSERT_TRUE(reach_notice(s));
         // In the hidden phase of the blinking title: the end shows it.
         ASSERT_TRUE(s.wait_until(notice_blink_hidden, kWaitMs)) << "no hidden blink phase";
         ASSERT_TRUE(s.send("q"));
       },
       left_after("aq")},
      {"the hand-over to the example module", kBuildDirectory,
       [](PtySession& s) {
         ASSERT_TRUE(reach_menu(s));
         ASSERT_TRUE(s.send("n"));
         ASSERT_TRUE(s.wait_for_text("KEY(S) HANDED OVER", kWaitMs));
         ASSERT_TRUE(s.send("x"));  // the module's key wait
       },
       module_screen()},
      {"error 53", directory_.path(),
       [](PtySession& s) {
         ASSERT_TRUE(reach_menu(s));
         ASSERT_TRUE(s.send("n"));
       },
       left_after("abn")},
      {"SIGTERM at the menu", directory_.path(),
       [](PtySession& s) {
         ASSERT_TRUE(reach_menu(s));
         s.signal(SIGTERM);
       },
       left_after("ab")},
  };
  for (const auto& [rows, columns] : {std::pair{25, 80}, std::pair{30, 100}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(columns) + " x " + std::to_string(rows));
      LaunchOptions options = program(rows, columns);
      options.working_dir = c.directory;
      PtySession session(options);
      c.leave(session);
      if (HasFatalFailure()) return;
      ASSERT_TRUE(session.wait_exit(kWaitMs).has_value()) << "still running";
      EXPECT_TRUE(left_as_picture(session, c.left));
    }
  }
}

TEST_F(ExitPathsTest, ABackgroundReplyThatIsNoColourIsRefusedAndTheRestoreStaysWhole) {
  struct Case {
    const char* name;
    std::string reply;
    std::string background_after;  // the window background once the program has ended
  };
  const Case cases[] = {
      {"a colour", "rgb:1e1e/1e1e/1e1e", "rgb:1e1e/1e1e/1e1e"},
      {"a colour of 8-bit channels", "rgb:1e/2e/3e", "rgb:1e/2e/3e"},
      {"an over-long colour", "rgb:" + std::string(300, 'f') + "/0000/0000", ""},
      {"a few hundred bytes of text", std::string(400, 'x'), ""},
      {"not a colour", "rgb:12/34", ""},
  };
  for (const Case& c : cases) {
    for (const int signal_number : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(c.name) + ", " + strsignal(signal_number));
      LaunchOptions options = program();
      options.background_reply = c.reply;
      PtySession session(options);
      ASSERT_TRUE(reach_menu(session));
      session.signal(signal_number);
      ASSERT_TRUE(session.wait_exit(kWaitMs).has_value()) << "still running";
      EXPECT_TRUE(prompt_shows_after(session, options));
      EXPECT_TRUE(session.screen().cursor_visible());
      EXPECT_EQ(session.screen().default_background(), c.background_after);
      if (c.background_after.empty()) {
        // A terminal whose answer is refused is one that did not answer.
        EXPECT_EQ(background_settings(session.screen()), std::vector<std::string>{});
      }
    }
  }
}

TEST_F(ExitPathsTest, WithoutAnAnswerToTheBackgroundQueryTheBackgroundIsNeverSet) {
  struct Case {
    const char* name;
    void (*leave)(PtySession&);
  };
  const Case cases[] = {
      {"Q", [](PtySession& s) { ASSERT_TRUE(s.send("q")); }},
      {"SIGTERM", [](PtySession& s) { s.signal(SIGTERM); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchOptions options = program();
    options.background_reply.reset();  // answers the other queries only
    PtySession session(options);
    ASSERT_TRUE(reach_notice(session));
    c.leave(session);
    ASSERT_TRUE(session.wait_exit(kWaitMs).has_value()) << "still running";
    ASSERT_FALSE(session.screen().osc_strings().empty()) << "the program did not ask";
    EXPECT_EQ(background_settings(session.screen()), std::vector<std::string>{});
  }
}

// A terminal too small for the screen from the start never gets the border
// colour as its background, so nothing is given back either: the way out
// writes only what changed.
TEST_F(ExitPathsTest, ABackgroundNeverSetIsNotGivenBack) {
  LaunchOptions options = program(20, 60);
  PtySession session(options);
  ASSERT_TRUE(session.wait_for_text("Terminal size 60 x 20", kWaitMs)) << session.output();
  session.signal(SIGTERM);
  ASSERT_TRUE(session.wait_exit(kWaitMs).has_value()) << "still running";
  ASSERT_FALSE(session.screen().osc_strings().empty()) << "the program did not ask";
  EXPECT_EQ(background_settings(session.screen()), std::vector<std::string>{});
  EXPECT_TRUE(session.screen().cursor_visible());
}

// The Linux console prints an OSC string it does not know as text, so it is
// never asked for its background, under any of its TERM names; a terminal
// named otherwise is.
TEST_F(ExitPathsTest, TheLinuxConsoleIsNeverAskedForItsBackground) {
  const struct {
    const char* term;
    bool asked;
  } cases[] = {{"linux", false}, {"linux-16color", false}, {"linux-m", false}, {"linux-vt", false},
               {"xterm-256color", true}, {"linuxish", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    LaunchOptions options = program();
    options.env["TERM"] = c.term;
    options.env.erase("COLORTERM");
    PtySession session(options);
    ASSERT_TRUE(reach_notice(session));
    ASSERT_TRUE(session.send("q"));
    ASSERT_TRUE(session.wait_exit(kWaitMs).has_value()) << "still running";
    const std::vector<std::string>& sent = session.screen().osc_strings();
    EXPECT_EQ(std::find(sent.begin(), sent.end(), "11;?") != sent.end(), c.asked);
    if (!c.asked) {
      EXPECT_EQ(background_settings(session.screen()), std::vector<std::string>{});
    }
  }
}

// An interactive shell (without start-up files or history) in which the
// test types the command that starts the program, so that the program runs
// as a foreground job, as when a user starts it: after a stop the shell
// takes the terminal, and "fg" typed there continues the job.
LaunchOptions in_interactive_shell(LaunchOptions options) {
  options.args = {"--norc", "--noprofile", "-i"};
  options.program = "/bin/bash";
  options.env["PS1"] = "$ ";
  options.env["HISTFILE"] = "/dev/null";
  return options;
}

// The one child of a process (the shell's job); -1 until there is one.
pid_t only_child(pid_t parent) {
  std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
  pid_t child = -1;
  return children >> child ? child : -1;
}

// A terminal that grew when asked gets its old size back at a stop, as at
// every way out, and is asked to grow again on the continue.
TEST_F(ExitPathsTest, AStopGivesAGrownTerminalItsSizeBackAndTheContinueAsksAgain) {
  constexpr std::string_view kGrow = "\x1b[8;25;80t";
  constexpr std::string_view kShrinkBack = "\x1b[8;24;80t";
  PtySession session(in_interactive_shell(program(24, 80)));
  ASSERT_TRUE(session.send("'" DREVAKOSH_BINARY "'\r"));
  ASSERT_TRUE(session.wait_for_output(kGrow, 0, kWaitMs)) << session.output();
  session.resize(25, 80);
  ASSERT_TRUE(session.wait_for_text("GLiMMeRS", kWaitMs));
  const pid_t pid = only_child(session.pid());
  ASSERT_GT(pid, 0);

  const std::size_t before_stop = session.output().size();
  ASSERT_EQ(::kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(wait_for_state(pid, 'T', kWaitMs)) << "not stopped";
  ASSERT_TRUE(session.wait_for_output(kShrinkBack, before_stop, kWaitMs)) << "the old size not asked back at the stop";
  session.resize(24, 80);  // as the terminal does
  ASSERT_TRUE(session.wait_for_text("Stopped", kWaitMs));

  const std::size_t before_continue = session.output().size();
  ASSERT_TRUE(session.send("fg\r"));
  ASSERT_TRUE(session.wait_for_output(kGrow, before_continue, kWaitMs)) << "not asked to grow again";
  session.resize(25, 80);
  ASSERT_TRUE(session.wait_until([](const TerminalScreen& s) { return s.contains("GLiMMeRS"); }, kWaitMs));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(session.wait_until([](const TerminalScreen& s) { return s.contains("Terminated"); }, kWaitMs));
  const std::string_view ended = std::string_view(session.output()).substr(before_continue);
  EXPECT_NE(ended.find(kShrinkBack), std::string_view::npos) << "the old size not asked back at SIGTERM";
  ASSERT_TRUE(session.send("exit\r"));
  EXPECT_TRUE(session.wait_exit(kWaitMs).has_value());
}

TEST_F(ExitPathsTest, AStopGivesTheTerminalBackAndTheContinueEntersEachModeOnce) {
  PtySession session(in_interactive_shell(program()));
  ASSERT_TRUE(session.send("'" DREVAKOSH_BINARY "'\r"));
  ASSERT_TRUE(reach_menu(session));
  const pid_t pid = only_child(session.pid());
  ASSERT_GT(pid, 0);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("stop " + std::to_string(round));
    const std::size_t before_stop = session.output().size();
    ASSERT_EQ(::kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(wait_for_state(pid, 'T', kWaitMs)) << "not stopped";
    // Stopped: the shell has the terminal (its line editor sets the
    // settings it wants), with the cursor shown and autowrap on.
    ASSERT_TRUE(session.wait_for_text("Stopped", kWaitMs));
    EXPECT_TRUE(session.screen().cursor_visible());
    EXPECT_NE(session.output().find("\x1b[?7h", before_stop), std::string::npos) << "autowrap left off";

    const std::size_t before_continue = session.output().size();
    ASSERT_TRUE(session.send("fg\r"));
    ASSERT_TRUE(session.wait_for_output(kFrameEnd, before_continue, kWaitMs)) << "no repaint";
    // A key after the continue: its page shows once everything the
    // continue brought has been written.
    ASSERT_TRUE(session.send(round == 1 ? "t" : "x"));
    ASSERT_TRUE(session.wait_for_text(round == 1 ? "COLORED CODE = 2" : "COLORED CODE = 3", kWaitMs));
    const std::string_view resumed = std::string_view(session.output()).substr(before_continue);
    EXPECT_EQ(count(resumed, "\x1b[?25l"), 1) << "cursor hidden";
    EXPECT_EQ(count(resumed, "\x1b[?7l"), 1) << "autowrap off";
    EXPECT_EQ(count(resumed, "\x1b="), 1) << "application keypad";
    EXPECT_FALSE(session.screen().cursor_visible());
    const std::optional<termios> modes = session.terminal_modes();
    ASSERT_TRUE(modes.has_value());
    EXPECT_EQ(modes->c_lflag & (ICANON | ECHO | ISIG), 0u) << "not in raw mode again";
  }
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(session.wait_until([](const TerminalScreen& s) { return s.contains("Terminated"); }, kWaitMs));
  EXPECT_TRUE(session.screen().cursor_visible());
  ASSERT_TRUE(session.send("exit\r"));
  ASSERT_TRUE(session.wait_exit(kWaitMs).has_value());
}

}  // namespace
}  // namespace e2e
