#include "terminal/reader_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen.h"

namespace terminal {
namespace {

// A screen with these texts on rows 1, 2, ...; an empty text leaves its
// row blank. Each row is framed by drawing glyphs, which are no words.
console::Console screen_of(const std::vector<std::string>& rows) {
  console::Console screen;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    screen.at(row, 1).glyph = 186;  // ║
    for (std::size_t c = 0; c < rows[i].size(); ++c) {
      screen.at(row, static_cast<int>(c) + 3).glyph = static_cast<std::uint8_t>(rows[i][c]);
    }
    screen.at(row, 80).glyph = 176;  // ░
  }
  return screen;
}

// The key waits of a run, one screen each, and what reader mode writes at
// each of them.
TEST(ReaderText, WritesTheWordsNewAtEachWait) {
  struct Wait {
    const char* what;
    std::vector<std::string> rows;
    std::string written;
  };
  const Wait waits[] = {
      {"the first screen, whole, without a line before it", {"TITLE", "", "PRESS A KEY"}, "TITLE\nPRESS A KEY\n"},
      {"the same screen again (a blink, a redraw): nothing", {"TITLE", "", "PRESS A KEY"}, ""},
      {"another screen after one empty line", {"MENU", "Y OR N"}, "\nMENU\nY OR N\n"},
      {"a screen keeping a line of the last: only the new ones", {"PAGE 1", "Y OR N"}, "\nPAGE 1\n"},
      {"a line added below: the screen grown, no empty line", {"PAGE 1", "Y OR N", "ERROR 53"}, "ERROR 53\n"},
      {"a line added above: grown too", {"NOTE", "PAGE 1", "Y OR N", "ERROR 53"}, "NOTE\n"},
      {"a screen seen at an earlier wait: whole again", {"MENU", "Y OR N"}, "\nMENU\nY OR N\n"},
      {"a blank screen: nothing", {}, ""},
      {"a new screen after the blank one", {"", "", "", "", "", "", "THE LIGHTS WENT OUT!"}, "\nTHE LIGHTS WENT OUT!\n"},
      {"the first screen, seen again", {"TITLE", "PRESS A KEY"}, "\nTITLE\nPRESS A KEY\n"},
  };
  ReaderText reader;
  for (const Wait& wait : waits) {
    SCOPED_TRACE(wait.what);
    EXPECT_EQ(reader.at_wait(screen_of(wait.rows)), wait.written);
  }
}

// A run whose first screen has no words writes no empty line before the
// first it has.
TEST(ReaderText, NoEmptyLineBeforeTheFirstWords) {
  ReaderText reader;
  EXPECT_EQ(reader.at_wait(screen_of({})), "");
  EXPECT_EQ(reader.at_wait(screen_of({"", "HELLO"})), "HELLO\n");
}

}  // namespace
}  // namespace terminal
