// The hand-over as the user sees it: the built program in a pseudo-terminal
// hands over to the example game module (DREVAV4.DAT in the build
// directory), which picks up the screen and keys and ends the session.
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/pty_harness.h"

namespace e2e {
namespace {

constexpr int kWaitMs = 10'000;
const std::string kModuleFile = std::string(DREVAKOSH_BUILD_DIR) + "/DREVAV4.DAT";
constexpr const char* kMenuQuestion = "WOULD YOU LIKE TO SEE THE INTRODUCTION (Y/N)";

LaunchOptions program_in(const std::string& directory) {
  LaunchOptions options;
  options.program = DREVAKOSH_BINARY;
  options.working_dir = directory;
  return options;
}

// Whether the process is blocked waiting for input (poll or read on the
// terminal), checked until it is or the time runs out.
bool comes_to_wait_for_input(pid_t pid, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    const long call = current_system_call(pid);
#ifdef SYS_poll
    if (call == SYS_poll) return true;
#endif
    if (call == SYS_ppoll || call == SYS_read) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

class HandOverTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(std::filesystem::exists(kModuleFile)) << kModuleFile << " is not built"; }
};

TEST_F(HandOverTest, ModuleFindsTheMenuScreenAndEndsTheSession) {
  PtySession session(program_in(DREVAKOSH_BUILD_DIR));
  ASSERT_TRUE(reach_menu(session));
  ASSERT_TRUE(session.send("n"));  // Caps Lock is on: n arrives as N

  // The menu leaves the cursor on row 14; the module's line is the next,
  // white on blue as the menu left the colours.
  ASSERT_TRUE(session.wait_for_text("GAME MODULE: 0 KEY(S) HANDED OVER", kWaitMs)) << session.output();
  const TerminalScreen& screen = session.screen();
  EXPECT_EQ(screen.row_text(15).substr(0, 34), "GAME MODULE: 0 KEY(S) HANDED OVER");
  EXPECT_TRUE(screen.contains(kMenuQuestion));
  EXPECT_EQ(screen.cell(15, 1).fg, palette_rgb(15));
  EXPECT_EQ(screen.cell(15, 1).bg, palette_rgb(1));
  EXPECT_FALSE(screen.cursor_visible());
  // The module waits for a key (the hand-over runs it in the same process),
  // in the raw mode it found.
  EXPECT_TRUE(comes_to_wait_for_input(session.pid(), kWaitMs)) << "the module does not wait for a key";
  const std::optional<termios> modes = session.terminal_modes();
  ASSERT_TRUE(modes.has_value());
  EXPECT_EQ(modes->c_lflag & (ICANON | ECHO | ISIG), 0u);

  const std::size_t before_key = session.output().size();
  ASSERT_TRUE(session.send("x"));
  const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(to_string(*status), "exit 0");
  EXPECT_TRUE(session.screen().cursor_visible());
  EXPECT_NE(session.output().find("\x1b[?25h", before_key), std::string::npos) << "the cursor came back before the key";
  EXPECT_TRUE(session.screen().contains("GAME MODULE: 0 KEY(S) HANDED OVER"));
  ASSERT_TRUE(session.modes_after_exit().has_value());
  // Back to the pseudo-terminal's own cooked mode from before the opening.
  EXPECT_EQ(session.modes_after_exit()->c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG));
  EXPECT_EQ(session.modes_after_exit()->c_iflag & ICRNL, static_cast<tcflag_t>(ICRNL));
}

TEST_F(HandOverTest, KeysTypedAheadGoToTheModule) {
  PtySession session(program_in(DREVAKOSH_BUILD_DIR));
  ASSERT_TRUE(reach_menu(session));
  // n (N with Caps Lock on) starts the hand-over; a and b wait in the
  // queue, as capitals. The first of them answers the module's wait.
  ASSERT_TRUE(session.send("nab"));
  const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(to_string(*status), "exit 0");
  EXPECT_EQ(session.screen().row_text(15).substr(0, 41), "GAME MODULE: 2 KEY(S) HANDED OVER: 65 66")
      << session.screen().row_text(15);
}

// An Esc, or a key sequence not yet finished, typed together with N: the
// program holds it for the escape timeout, and it must go over as the key
// it is. The module lists it and takes it as its key, so it ends.
TEST_F(HandOverTest, EscTypedWithTheLastKeyGoesToTheModule) {
  struct Case {
    const char* typed;
    const char* line;
  };
  const Case cases[] = {
      {"n\x1b", "GAME MODULE: 1 KEY(S) HANDED OVER: 27"},
      {"n\x1b[1;5", "GAME MODULE: 1 KEY(S) HANDED OVER: 0"},  // cut short: still one key
  };
  for (const Case& c : cases) {
    PtySession session(program_in(DREVAKOSH_BUILD_DIR));
    ASSERT_TRUE(reach_menu(session));
    ASSERT_TRUE(session.send(c.typed));
    const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << "the module got no key: " << session.screen().row_text(15);
    EXPECT_EQ(to_string(*status), "exit 0");
    EXPECT_EQ(session.screen().row_text(15), c.line);
  }
}

TEST_F(HandOverTest, FileThatIsNoModuleIsReportedAtTheHandOver) {
  ScratchDirectory directory("hand-over-test");
  std::ofstream(directory.path() + "/DREVAV4.DAT") << "not a module";
  PtySession session(program_in(directory.path()));
  ASSERT_TRUE(reach_menu(session));
  ASSERT_TRUE(session.send("n"));  // Caps Lock is on: n arrives as N
  const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(to_string(*status), "exit 0");
  EXPECT_EQ(session.screen().row_text(15), "Error 206 at pgm-ctr: 10566");
}

TEST_F(HandOverTest, ListedKeysLeftAtTheHandOverAreTypedAheadForTheModule) {
  // Three keys for the title, the notice and the menu (N hands over); the
  // two after it were not used and reach the module, whose wait the first
  // answers.
  LaunchOptions options = program_in(DREVAKOSH_BUILD_DIR);
  options.args = {"--keys", "<enter><enter>NAB"};
  PtySession session(options);
  const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
  ASSERT_TRUE(status.has_value()) << session.screen().row_text(15);
  EXPECT_EQ(to_string(*status), "exit 0");
  EXPECT_TRUE(session.screen().contains(kMenuQuestion));
  EXPECT_EQ(session.screen().row_text(15).substr(0, 41), "GAME MODULE: 2 KEY(S) HANDED OVER: 65 66")
      << session.screen().row_text(15);
}

}  // namespace
}  // namespace e2e
