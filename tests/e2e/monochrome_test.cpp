// A terminal without colour (TERM=vt100), and NO_COLOR on one with colour:
// the program sends no colour at all, and its picture is the console's text
// with bold for the bright colours and reverse video where the background
// is the lighter colour. To the VT100 it sends only what that terminal
// understands.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "headless/run.h"
#include "script/script.h"
#include "terminal/colours.h"
#include "tests/e2e/pty_harness.h"

namespace e2e {
namespace {

constexpr int kWaitMs = 10'000;

// What a cell shows without colour: its glyph, or a space where it shows
// none (a blank glyph, or the foreground the same as the background).
bool shows_glyph(console::Cell cell) {
  const std::uint8_t steady = cell.attribute & 0x7F;
  return cell.glyph != 0 && cell.glyph != ' ' && cell.glyph != 255 &&
         console::foreground_of(steady) != console::background_of(steady);
}

std::string expected_row(const console::Console& screen, int row) {
  std::string text;
  for (int column = 1; column <= console::kColumns; ++column) {
    const console::Cell cell = screen.at(row, column);
    text += shows_glyph(cell) ? console::utf8_of_glyph(cell.glyph) : std::string(" ");
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool shows_text(const TerminalScreen& terminal, const console::Console& screen) {
  for (int row = 1; row <= console::kRows; ++row) {
    if (terminal.row_text(row) != expected_row(screen, row)) return false;
  }
  return true;
}

// Every cell's text, and its bold and reverse as monochrome_look has them.
::testing::AssertionResult shows_monochrome(const TerminalScreen& terminal, const console::Console& screen) {
  for (int row = 1; row <= console::kRows; ++row) {
    if (terminal.row_text(row) != expected_row(screen, row)) {
      return ::testing::AssertionFailure() << "row " << row << " shows '" << terminal.row_text(row) << "', not '"
                                           << expected_row(screen, row) << "'";
    }
    for (int column = 1; column <= console::kColumns; ++column) {
      const console::Cell cell = screen.at(row, column);
      const int fg = console::foreground_of(cell.attribute & 0x7F), bg = console::background_of(cell.attribute);
      const TerminalCell shown = terminal.cell(row, column);
      if (shows_glyph(cell)) {
        const terminal::MonochromeLook look = terminal::monochrome_look(fg, bg);
        if (shown.bold != look.bold || shown.reverse != look.reverse) {
          return ::testing::AssertionFailure() << "row " << row << " column " << column << ": bold " << shown.bold
                                               << " reverse " << shown.reverse << ", colours " << fg << " on " << bg;
        }
      } else if (shown.reverse != terminal::monochrome_blank(bg).reverse) {
        return ::testing::AssertionFailure() << "blank at row " << row << " column " << column << ": reverse "
                                             << shown.reverse << ", background " << bg;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The SGR parameters of every SGR the output holds, and whether any other
// sequence named is there.
std::vector<std::string> sgr_parameters(const std::string& output) {
  static const std::regex sgr("\x1b\\[([0-9;:]*)m");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), sgr); it != std::sregex_iterator(); ++it) {
    std::string all = (*it)[1].str();
    std::size_t start = 0;
    while (true) {
      const std::size_t end = all.find_first_of(";:", start);
      found.push_back(all.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return found;
}

struct Case {
  const char* name;
  std::map<std::string, std::string> env_changes;  // an empty value: unset
  bool vt100;
};

TEST(Monochrome, NoColourIsSentAndThePictureIsTheText) {
  const Case cases[] = {
      {"TERM=vt100", {{"TERM", "vt100"}, {"COLORTERM", ""}}, true},
      {"NO_COLOR=1", {{"NO_COLOR", "1"}}, false},
  };
  // Title, notice, menu, the first colour test page, and Q back to the menu.
  const std::string keys = "xxtq";
  const std::vector<console::Console> expected = headless_waits(keys);
  ASSERT_EQ(expected.size(), keys.size() + 1);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    LaunchOptions options;
    options.program = DREVAKOSH_BINARY;
    options.args = {"--blink=terminal"};
    options.working_dir = directory.path();
    for (const auto& [name, value] : c.env_changes) {
      if (value.empty()) {
        options.env.erase(name);
      } else {
        options.env[name] = value;
      }
    }
    PtySession session(options);
    for (std::size_t wait = 0; wait < expected.size(); ++wait) {
      ASSERT_TRUE(session.wait_until([&](const TerminalScreen& s) { return shows_text(s, expected[wait]); }, kWaitMs))
          << "wait " << wait + 1 << ": " << shows_monochrome(session.screen(), expected[wait]).message();
      EXPECT_TRUE(shows_monochrome(session.screen(), expected[wait])) << "wait " << wait + 1;
      if (wait < keys.size()) {
        ASSERT_TRUE(session.send(keys.substr(wait, 1)));
      }
    }
    ASSERT_TRUE(session.send("n"));  // error 53 ends the program
    ASSERT_TRUE(session.wait_exit(kWaitMs).has_value());

    const std::string& output = session.output();
    for (const std::string& parameter : sgr_parameters(output)) {
      EXPECT_TRUE(parameter.empty() || parameter == "0" || parameter == "1" || parameter == "5" || parameter == "7")
          << "SGR " << parameter;
    }
    EXPECT_EQ(output.find("\x1b]"), std::string::npos) << "an OSC string (the window background)";
    EXPECT_TRUE(session.screen().osc_strings().empty());
    if (c.vt100) {
      // Only what a VT100 understands: no synchronized update, no cursor
      // hiding, no ECH, CHA or VPA.
      static const std::regex unknown("\x1b\\[\\?(2026|25)[hl]|\x1b\\[[0-9]*[XGd]");
      std::smatch found;
      EXPECT_FALSE(std::regex_search(output, found, unknown)) << "sent " << found.str(0).substr(1);
    }
  }
}

}  // namespace
}  // namespace e2e
