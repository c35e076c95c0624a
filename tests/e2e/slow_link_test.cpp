// The program over a slow link: the terminal's answers to the start-up
// queries (background colour, cursor position, device attributes) come
// long after the program stopped waiting for them. None of them may count
// as a key, while a key of the same shape as the cursor report, typed
// afterwards, still does.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/e2e/pty_harness.h"

namespace e2e {
namespace {

constexpr int kWaitMs = 10'000;
// Shift+F3 as xterm sends it: the shape of a cursor position report.
constexpr const char* kShiftF3 = "\x1b[1;2R";

TEST(SlowLink, LateRepliesAreNoKeysAndAKeyOfTheirShapeStillIs) {
  struct Case {
    const char* name;
    int reply_delay_ms;
  };
  // 1 s: as measured over ssh on a slow link, twice the program's wait.
  const Case cases[] = {{"answers at once", 0}, {"answers 1 s late", 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchOptions options;
    options.program = DREVAKOSH_BINARY;
    options.reply_delay_ms = c.reply_delay_ms;
    PtySession session(options);
    ASSERT_TRUE(session.wait_for_text("DREVA KOSH", kWaitMs)) << session.output();
    ASSERT_TRUE(session.wait_for_replies(kWaitMs));
    EXPECT_FALSE(session.screen().contains("PLEASE READ")) << "the title went on by itself";

    // The real key goes on to the notice screen, where Q ends the program.
    // Had a reply counted as a key, this key would have gone on to the menu,
    // where Q does nothing.
    ASSERT_TRUE(session.send(kShiftF3));
    ASSERT_TRUE(session.wait_for_text("PLEASE READ", kWaitMs)) << "not the notice screen: " << session.screen().row_text(13);
    ASSERT_TRUE(session.send("q"));  // Caps Lock is on: q arrives as Q
    const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << "Q did not end the program: " << session.screen().row_text(14);
    EXPECT_EQ(to_string(*status), "exit 0");
  }
}

}  // namespace
}  // namespace e2e
