/*
 * Tests the program layer with a headless runtime: placing an error report below the cursor,
 * resetting only the program's state, raising a pending integer overflow where the statement ends,
 * and turning module names into file names. Arithmetic only records faults; end_statement raises
 * the first one at the site it is given and then forgets it.
 */
#include "console/program.h"

#include <gtest/gtest.h>

#include <string>

#include "console/runtime.h"
#include "headless/scripted.h"

namespace console {
namespace {

// Returns one row's glyphs from column from through column to as a string, for comparing with the
// expected report text.
std::string row_text(const Console& console, int row, int from, int to) {
  std::string out;
  for (int c = from; c <= to; ++c) out += static_cast<char>(console.at(row, c).glyph);
  return out;
}

TEST(ErrorReport, StartsOnTheLineBelowTheCursorScrollingAtTheBottom) {
  struct Case {
    Position cursor;
    int report_row;
    bool scrolls;
  };
  // A cursor on rows 11 to 23 puts the report one row down. On rows 24 or 25 the report goes on
  // row 24 after rows 1 to 24 scroll up, while row 25 is left alone.
  const Case cases[] = {
      {{11, 1}, 12, false}, {{14, 1}, 15, false}, {{23, 40}, 24, false}, {{24, 1}, 24, true}, {{25, 80}, 24, true},
  };
  const std::string report = "Error 53 at pgm-ctr: 10566";
  for (const Case& c : cases) {
    Console console;
    console.set_color(15, 1);
    console.clear_screen();
    console.at(2, 1).glyph = 'M';  // a mark that moves up when the screen scrolls
    console.at(25, 1).glyph = 'Z';
    console.set_cursor(c.cursor);
    write_error_report(console, RuntimeError(53, Site::fixed(10566)));
    EXPECT_EQ(row_text(console, c.report_row, 1, 26), report) << "cursor row " << c.cursor.row;
    EXPECT_EQ(console.at(c.report_row, 1).attribute, kDefaultAttribute);
    // Only a scrolled-in row holds the default attribute past the report; otherwise the 0x1F from
    // clear_screen remains.
    EXPECT_EQ(console.at(c.report_row, 27), (Cell{' ', c.scrolls ? kDefaultAttribute : std::uint8_t{0x1F}}));
    EXPECT_EQ(console.cursor(), (Position{c.report_row, 27}));  // no line end
    EXPECT_EQ(console.at(c.scrolls ? 1 : 2, 1).glyph, 'M');
    EXPECT_EQ(console.at(25, 1).glyph, 'Z');
  }
}

TEST(ProgramControl, ResetsTouchOnlyTheProgramsState) {
  headless::ScriptedKeys keys({'a', 'b'});
  // all_at_once lets the single wait deliver both scripted keys, so one stays queued after the
  // read.
  keys.all_at_once = true;
  headless::FixedClock clock;
  headless::RecordingLoader loader;
  Runtime rt(keys, clock, loader);
  rt.set_keyboard_flags(64);
  rt.set_color(14, 2, 3);
  rt.locate(7, 9);
  rt.print_text(text("x"));
  // Stands for a program's variables; its reset is what clear_variables calls to put them back to
  // their initial values.
  struct Variables : ProgramVariables {
    StringValue key;
    int row = 0;
    void reset() override { *this = Variables{}; }
  };
  rt.set_variables(std::make_unique<Variables>());
  auto& vars = static_cast<Variables&>(*rt.variables());
  vars.key = rt.read_keys(1);  // "b" stays queued
  vars.row = 3;
  rt.randomize(1);
  const Console before = rt.console();
  const std::size_t strings_before = StringSpace::used();

  // After this, the variables, the random state and string space must be back at their start,
  // while the screen, the flag 64 and the queued 'b' are kept.
  rt.clear_variables();
  EXPECT_TRUE(vars.key.empty());
  EXPECT_EQ(vars.row, 0);
  EXPECT_EQ(rt.random().state(), Random::kStartState);
  EXPECT_LT(StringSpace::used(), strings_before);
  EXPECT_EQ(rt.console(), before);
  EXPECT_EQ(rt.keyboard().flags().value, 64);
  EXPECT_EQ(rt.keyboard().queued().size(), 1u);
}

TEST(ProgramControl, StatementEndRaisesAPendingOverflowAtItsSite) {
  headless::ScriptedKeys keys;
  headless::FixedClock clock;
  headless::RecordingLoader loader;
  Runtime rt(keys, clock, loader);
  // 2.5 becomes 2 with no fault, but 40000.0 gives 0 and leaves overflow code 6 pending for
  // end_statement.
  EXPECT_EQ(rt.to_integer(2.5), 2);  // rounds to even, as integer stores do
  EXPECT_NO_THROW(rt.end_statement());
  EXPECT_EQ(rt.to_integer(40000.0), 0);
  try {
    // The pending overflow is reported at site 777, the one given to end_statement.
    rt.end_statement(Site::fixed(777));
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), 6);
    EXPECT_EQ(e.position(), 777u);
  }
  EXPECT_NO_THROW(rt.end_statement());  // raised once, then gone
}

// The usual names are checked against real files with the loader; these
// are the edges of the rule.
TEST(ProgramControl, ModuleFileNameEdges) {
  struct Case {
    const char* name;
    const char* file;
  };
  // A dot counts only after the last backslash: "AB." and "X\\.A" are kept as they are, while
  // "\\AB" and the empty name get ".KVT" appended.
  const Case cases[] = {{"", ".KVT"}, {"AB.", "AB."}, {"X\\.A", "X\\.A"}, {"\\AB", "\\AB.KVT"}};
  for (const Case& c : cases) {
    const std::string name = c.name;
    EXPECT_EQ(module_file_name(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size())), c.file)
        << c.name;
  }
  // A 300-character name keeps its first 256 characters, and then ".KVT" is added.
  const std::string long_name(300, 'A');
  EXPECT_EQ(module_file_name(std::span(reinterpret_cast<const std::uint8_t*>(long_name.data()), long_name.size())),
            std::string(256, 'A') + ".KVT");
}

}  // namespace
}  // namespace console
