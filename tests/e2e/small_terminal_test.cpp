// A terminal of 80 x 24 at the start: the program asks it to grow to
// 80 x 25 and, where it did, asks for the old size back on the way out.
// Where it stays small, the message says what to do in the terminal's own
// colours, and keys typed meanwhile wait until the picture shows again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/pty_harness.h"

namespace e2e {
namespace {

constexpr int kWaitMs = 10'000;
constexpr std::string_view kGrow = "\x1b[8;25;80t";
constexpr std::string_view kShrinkBack = "\x1b[8;24;80t";

LaunchOptions small_terminal(const ScratchDirectory& directory) {
  LaunchOptions options;
  options.program = DREVAKOSH_BINARY;
  options.args = {"--blink=terminal"};
  options.working_dir = directory.path();
  options.rows = 24;
  return options;
}

TEST(SmallTerminal, AskedToGrowAndGivenItsSizeBackOnTheWayOut) {
  const std::vector<console::Console> expected = headless_waits("xq");
  ScratchDirectory directory;
  PtySession session(small_terminal(directory));
  // The terminal takes the size it was asked for, as xterm with window
  // operations allowed does.
  ASSERT_TRUE(session.wait_for_output(kGrow, 0, kWaitMs)) << session.output();
  session.resize(25, 80);
  ASSERT_TRUE(session.wait_until([&](const TerminalScreen& s) { return compare_with_console(s, expected[0]).empty(); }, kWaitMs))
      << describe(compare_with_console(session.screen(), expected[0]));
  EXPECT_FALSE(session.screen().contains("at least 80 x 25")) << "the message came though the terminal grew";

  ASSERT_TRUE(session.send("x"));
  ASSERT_TRUE(session.wait_until([&](const TerminalScreen& s) { return compare_with_console(s, expected[1]).empty(); }, kWaitMs));
  ASSERT_TRUE(session.send("q"));
  ASSERT_TRUE(session.wait_exit(kWaitMs).has_value());
  // Asked once to grow, and the old size asked for last, after the modes.
  const std::string& output = session.output();
  EXPECT_EQ(output.find(kGrow), output.rfind(kGrow));
  EXPECT_TRUE(output.ends_with(std::string("\x1b>") + std::string(kShrinkBack))) << output.substr(output.size() - 40);
}

TEST(SmallTerminal, StayingSmallTheMessageSaysWhatToDoAndKeysWait) {
  const std::vector<console::Console> expected = headless_waits("xq");
  ScratchDirectory directory;
  PtySession session(small_terminal(directory));
  ASSERT_TRUE(session.wait_for_text("Make the window at least 80 x 25 and the opening goes on.", kWaitMs))
      << session.output();
  const TerminalScreen& screen = session.screen();
  EXPECT_TRUE(screen.contains("Terminal size 80 x 24"));
  EXPECT_TRUE(screen.contains("Keys typed meanwhile wait until then."));
  EXPECT_TRUE(screen.contains("To leave meanwhile: close the window, or kill " + std::to_string(session.pid()) + "."));
  // In the terminal's own colours, on its own background.
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; column += 7) {
      const TerminalCell cell = screen.cell(row, column);
      ASSERT_EQ(cell.bg_source, ColourSource::kDefault) << row << "," << column;
      ASSERT_EQ(cell.fg_source, ColourSource::kDefault) << row << "," << column;
    }
  }
  EXPECT_EQ(screen.default_background(), "");

  // A key now does not move the unseen picture on: it waits.
  ASSERT_TRUE(session.send("x"));
  session.pump(300);
  EXPECT_TRUE(session.screen().contains("Terminal size 80 x 24"));
  // Made large enough by hand: the title shows, then the waiting key moves
  // it on to the notice screen.
  const std::size_t before = session.output().size();
  session.resize(25, 80);
  ASSERT_TRUE(session.wait_until([&](const TerminalScreen& s) { return compare_with_console(s, expected[1]).empty(); }, kWaitMs))
      << describe(compare_with_console(session.screen(), expected[1]));
  EXPECT_NE(session.output().find("GLiMMeRS", before), std::string::npos) << "the title was not shown first";
  ASSERT_TRUE(session.send("q"));
  ASSERT_TRUE(session.wait_exit(kWaitMs).has_value());
  // The program did not change the size: it asks for none back.
  EXPECT_EQ(session.output().find(kShrinkBack), std::string::npos);
}

}  // namespace
}  // namespace e2e
