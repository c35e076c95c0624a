// Reader mode in a pseudo-terminal: drevakosh --reader, and drevakosh where
// TERM is dumb or not set, played from the title to error 53. Only plain
// lines come, each screen's new words in order; the keys act as in the
// picture.
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/screen_text.h"
#include "tests/e2e/pty_harness.h"

namespace e2e {
namespace {

constexpr int kWaitMs = 10'000;
const std::string kModuleFile = std::string(DREVAKOSH_BUILD_DIR) + "/DREVAV4.DAT";

// A key as the terminal sends it, and the code the program reads for it
// (before the Caps Lock swap).
struct Key {
  std::string bytes;
  char code;
};

// The title, the notice, the menu (a shifted T, which it does not take; C
// and a key back; T, then an arrow, F1, Ctrl+C and spaces to the blinking
// code 20 and Q back), Y, and a key for each of the three introduction
// pages, the 36 lines of dialogue, the two screens after them and the
// closing note: then error 53.
std::vector<Key> story_path() {
  std::vector<Key> keys = {{"a", 'a'}, {"b", 'b'}, {"T", 'T'}, {"c", 'c'}, {"x", 'x'},
                           {"t", 't'}, {"\x1b[A", 0}, {"\x1bOP", 0}, {"\x03", 3}};
  for (int i = 0; i < 15; ++i) keys.push_back({" ", ' '});
  keys.push_back({"q", 'q'});
  keys.push_back({"y", 'y'});
  for (int i = 0; i < 42; ++i) keys.push_back({"\r", '\r'});
  return keys;
}

bool contains_all(const std::vector<std::string>& lines, const std::vector<std::string>& of) {
  const std::set<std::string> have(lines.begin(), lines.end());
  for (const std::string& line : of) {
    if (!have.contains(line)) return false;
  }
  return true;
}

// Whether the bytes hold a character of U+2500-U+25FF: the box-drawing
// and block characters and the geometric shapes.
bool has_drawing(const std::string& bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (static_cast<unsigned char>(bytes[i]) == 0xE2 && second >= 0x94 && second <= 0x97) return true;
  }
  return false;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Reader, FromTheTitleToErrorFiftyThreeInPlainLines) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> term;  // none: not set
    std::string first_line;            // what standard error says first
  };
  const Case cases[] = {
      {"--reader", {"--reader"}, "xterm-256color", ""},
      {"TERM=dumb", {}, "dumb", "drevakosh: TERM is dumb: reader mode, the screens' words as plain lines (as --reader)\r\n"},
      {"TERM not set", {}, std::nullopt,
       "drevakosh: TERM is not set: reader mode, the screens' words as plain lines (as --reader)\r\n"},
  };
  const std::vector<Key> keys = story_path();
  std::string codes;
  for (const Key& key : keys) codes += key.code;
  const std::vector<console::Console> waits = headless_waits(codes);
  ASSERT_EQ(waits.size(), keys.size()) << "the last key is not the one that ends the program";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory directory;
    LaunchOptions options;
    options.program = DREVAKOSH_BINARY;
    options.args = c.args;
    options.working_dir = directory.path();
    if (c.term) {
      options.env["TERM"] = *c.term;
    } else {
      options.env.erase("TERM");
    }
    PtySession session(options);

    // Each wait's words that the last wait did not have, in order; an empty
    // line before them unless they only add to the last screen.
    std::size_t at = c.first_line.size();
    std::vector<std::string> before;
    for (std::size_t wait = 0; wait < waits.size(); ++wait) {
      const std::vector<std::string> words = console::screen_words(waits[wait]);
      std::vector<std::string> added;
      for (const std::string& line : words) {
        if (!contains_all(before, {line})) added.push_back(line);
      }
      if (added.empty()) {
        // Nothing new (the menu drawn again): nothing is written.
        EXPECT_FALSE(session.pump(300)) << "at wait " << wait + 1 << ": " << session.output().substr(at);
      }
      for (std::size_t i = 0; i < added.size(); ++i) {
        const bool new_screen = i == 0 && wait > 0 && !contains_all(words, before);
        const std::string expected = (new_screen ? "\r\n" : "") + added[i] + "\r\n";
        ASSERT_TRUE(session.wait_until([&](const TerminalScreen&) { return session.output().find(expected, at) != std::string::npos; },
                                       kWaitMs))
            << "at wait " << wait + 1 << " no line '" << added[i] << "' after:\n" << session.output().substr(0, at);
        const std::size_t found = session.output().find(expected, at);
        EXPECT_EQ(found, at) << "at wait " << wait + 1 << ", before '" << added[i]
                             << "': " << session.output().substr(at, found - at);
        at = found + expected.size();
      }
      if (wait == 0) {
        // Raw input, nothing echoed, as in the picture.
        const std::optional<termios> modes = session.terminal_modes();
        ASSERT_TRUE(modes.has_value());
        EXPECT_EQ(modes->c_lflag & (ICANON | ECHO | ISIG), 0u);
      }
      if (!words.empty() && words.front().starts_with("COLORED CODE = 20")) {
        // A blinking page: the blink writes nothing.
        EXPECT_FALSE(session.pump(600)) << session.output().substr(at);
      }
      before = words;
      ASSERT_TRUE(session.send(keys[wait].bytes));
    }

    // The report below the closing note, as its line, and the end.
    const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(to_string(*status), "exit 0");
    const std::string& output = session.output();
    EXPECT_EQ(output.substr(at), "Error 53 at pgm-ctr: 10566\r\n");
    EXPECT_EQ(output.substr(0, c.first_line.size()), c.first_line);
    EXPECT_EQ(output.find("drevakosh:", c.first_line.size()), std::string::npos) << "said more than once";
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << "an ESC byte was written";
    EXPECT_FALSE(has_drawing(output)) << output;
    ASSERT_TRUE(session.modes_after_exit().has_value());
    EXPECT_EQ(session.modes_after_exit()->c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG));
  }
}

// Standard output a file: the words go there, the keys still come from the
// terminal, and the terminal gets nothing.
TEST(Reader, WritesToAFileWhileTheKeysComeFromTheTerminal) {
  ScratchDirectory directory;
  const std::string file = directory.path() + "/words.txt";
  LaunchOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", std::string("exec ") + DREVAKOSH_BINARY + " --reader > words.txt"};
  options.working_dir = directory.path();
  PtySession session(options);
  const auto file_has = [&](const std::string& words) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (read_file(file).find(words) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  };
  ASSERT_TRUE(file_has("Enter Disk ID [ ]\n")) << read_file(file);
  ASSERT_TRUE(session.send("a"));
  ASSERT_TRUE(file_has("* * PLEASE READ * *\n")) << read_file(file);
  ASSERT_TRUE(session.send("q"));
  const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(to_string(*status), "exit 0");
  EXPECT_EQ(session.output(), "");
  const std::string words = read_file(file);
  EXPECT_TRUE(words.starts_with("ßETA Ver. v0.04 @DREVA KOSH@")) << words;
  EXPECT_NE(words.find("FUTURE VERSIONS ONLY.\n\nßETA Ver 0.04 @DREVA KOSH@ FOR QZ"), std::string::npos) << words;
  EXPECT_EQ(words.find_first_of("\x1b\r"), std::string::npos) << words;
}

// An ending signal puts the terminal's modes back and writes nothing: not
// even the CAN byte that ends a sequence a picture's cut write left open.
TEST(Reader, AnEndingSignalWritesNothingAndGivesTheModesBack) {
  ScratchDirectory directory;
  LaunchOptions options;
  options.program = DREVAKOSH_BINARY;
  options.args = {"--reader"};
  options.working_dir = directory.path();
  PtySession session(options);
  ASSERT_TRUE(session.wait_until(
      [&](const TerminalScreen&) { return session.output().find("ONLY.\r\n") != std::string::npos; }, kWaitMs))
      << session.output();
  const std::size_t before = session.output().size();
  session.signal(SIGTERM);
  const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(to_string(*status), "signal 15");
  EXPECT_EQ(session.output().substr(before), "");
  ASSERT_TRUE(session.modes_after_exit().has_value());
  EXPECT_EQ(session.modes_after_exit()->c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG));
}

// The hand-over as always: the game module gets the terminal, the keyboard
// and the keys typed ahead.
TEST(Reader, HandsTheTerminalOverToTheModule) {
  ASSERT_TRUE(std::filesystem::exists(kModuleFile)) << kModuleFile << " is not built";
  LaunchOptions options;
  options.program = DREVAKOSH_BINARY;
  options.args = {"--reader"};
  options.working_dir = DREVAKOSH_BUILD_DIR;
  PtySession session(options);
  ASSERT_TRUE(session.send("a"));
  ASSERT_TRUE(session.send("b"));
  ASSERT_TRUE(session.wait_until(
      [&](const TerminalScreen&) { return session.output().find("(Y/N)\r\n") != std::string::npos; }, kWaitMs))
      << session.output();
  EXPECT_EQ(session.output().find('\x1b'), std::string::npos);
  ASSERT_TRUE(session.send("nab"));
  // The module's line, and a key typed ahead answers its wait at once.
  ASSERT_TRUE(session.wait_for_text("GAME MODULE: 2 KEY(S) HANDED OVER: 65 66", kWaitMs)) << session.output();
  const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(to_string(*status), "exit 0");
  ASSERT_TRUE(session.modes_after_exit().has_value());
  EXPECT_EQ(session.modes_after_exit()->c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG));
}

}  // namespace
}  // namespace e2e
