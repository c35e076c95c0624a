/*
 * Tests the program-control side of Runtime and the console, with scripted keys, a fixed clock and
 * a recording loader. They cover where write_error_report places a report, which state
 * clear_variables resets and which it keeps, and how arithmetic and integer-conversion faults are
 * only noted while the calls return IEEE results. end_statement then throws the first noted fault
 * once and clears it. The last test covers how module_file_name turns a name into a file name.
 */
#include "console/program_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "console/runtime.h"
#include "error_code_of.h"
#include "headless/scripted.h"

namespace console {
namespace {

// Collects the glyphs of one row from column from to column to, both inclusive, as a string.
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
  // For cursor rows up to 23 the report goes on the next row. From row 24 on it stays on row 24
  // and rows 1 to 24 scroll up by one, so the 'M' on row 2 moves to row 1 while the 'Z' on row 25
  // stays put.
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
    // The report uses the default attribute, not the 0x1F the screen was cleared with. The cell
    // after it keeps 0x1F unless scrolling brought in a fresh default-attribute row.
    EXPECT_EQ(console.at(c.report_row, 1).attribute, kDefaultAttribute);
    EXPECT_EQ(console.at(c.report_row, 27), (Cell{' ', c.scrolls ? kDefaultAttribute : std::uint8_t{0x1F}}));
    EXPECT_EQ(console.cursor(), (Position{c.report_row, 27}));  // no line end
    EXPECT_EQ(console.at(c.scrolls ? 1 : 2, 1).glyph, 'M');
    EXPECT_EQ(console.at(25, 1).glyph, 'Z');
  }
}

TEST(ProgramControl, ResetsTouchOnlyTheProgramsState) {
  headless::ScriptedKeys keys({'a', 'b'});
  keys.typed_ahead = true;
  headless::FixedClock clock;
  headless::RecordingLoader loader;
  Runtime rt(keys, clock, loader);
  rt.set_keyboard_flags(64);
  rt.set_color(14, 2, 3);
  rt.locate(7, 9);
  rt.print_text(text("x"));
  // The program's variables; reset returns every field to its initial value, and clear_variables
  // must reach it.
  struct Variables : ProgramVariables {
    StringValue key;
    int row = 0;
    void reset() override { *this = Variables{}; }
  };
  rt.set_variables(std::make_unique<Variables>());
  auto& vars = static_cast<Variables&>(*rt.variables());
  // With typed_ahead the single wait queues both keys; reading one leaves one queued for the last
  // check.
  vars.key = rt.read_keys(1);  // "b" stays queued
  vars.row = 3;
  rt.randomize(1);
  const Console before = rt.console();
  const std::size_t strings_before = StringSpace::used();

  // clear_variables must reset the variables and the random state and must free string space. The
  // console, the keyboard flags and the queued key must stay as they were.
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
  // 40000.0 is out of integer range, so the conversion gives 0 and only records overflow code 6
  // until the statement ends.
  EXPECT_EQ(rt.to_integer(2.5), 2);  // rounds to even, as integer stores do
  EXPECT_NO_THROW(rt.end_statement());
  EXPECT_EQ(rt.to_integer(40000.0), 0);
  try {
    // The fault is thrown with the site passed here, 777, not the place where the conversion
    // happened.
    rt.end_statement(Site::fixed(777));
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), 6);
    EXPECT_EQ(e.position(), 777u);
  }
  EXPECT_NO_THROW(rt.end_statement());  // raised once, then gone
}

// Faults are judged from the operands and the result, in the precision of
// the left operand; the statement-end check raises the first one recorded.
TEST(ProgramControl, ArithmeticFaultsFromOperandsAndResults) {
  static constexpr double kInf = std::numeric_limits<double>::infinity();
  static constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  static constexpr float kFloatMax = std::numeric_limits<float>::max();
  struct Case {
    const char* what;
    std::function<void(Runtime&)> statement;
    int code;  // 0 => no fault
  };
  // Float operands overflow once the sum passes float's range, while the same values as doubles do
  // not. x/0 gives 11, and forms such as inf - inf or 0 * inf give 5. An operand already infinite
  // or NaN records nothing.
  const Case cases[] = {
      {"1 + 2", [](Runtime& rt) { EXPECT_EQ(rt.add(1.0, 2), 3.0); }, 0},
      {"float max + float max", [](Runtime& rt) { EXPECT_EQ(rt.add(kFloatMax, kFloatMax), kInf); }, 6},
      {"the same in double", [](Runtime& rt) { rt.add(double{kFloatMax}, double{kFloatMax}); }, 0},
      {"1e200 * 1e200", [](Runtime& rt) { rt.multiply(1e200, 1e200); }, 6},
      {"-1e308 - 1e308", [](Runtime& rt) { EXPECT_EQ(rt.subtract(-1e308, 1e308), -kInf); }, 6},
      {"1 / 0", [](Runtime& rt) { EXPECT_EQ(rt.divide(1.0, 0), kInf); }, 11},
      {"-1 / -0", [](Runtime& rt) { EXPECT_EQ(rt.divide(-1.0, -0.0), kInf); }, 11},
      {"0 / 0", [](Runtime& rt) { rt.divide(0.0f, 0); }, 11},
      {"inf - inf", [](Runtime& rt) { rt.subtract(kInf, kInf); }, 5},
      {"0 * inf", [](Runtime& rt) { rt.multiply(0.0, kInf); }, 5},
      {"inf / inf", [](Runtime& rt) { rt.divide(kInf, kInf); }, 5},
      {"inf / 0 (already infinite)", [](Runtime& rt) { rt.divide(kInf, 0); }, 0},
      {"inf + 1", [](Runtime& rt) { rt.add(kInf, 1); }, 0},
      {"NaN * 2", [](Runtime& rt) { rt.multiply(kNan, 2); }, 0},
      {"NaN / 0", [](Runtime& rt) { rt.divide(kNan, 0); }, 0},
      {"an underflow to 0", [](Runtime& rt) { EXPECT_EQ(rt.divide(1e-300, 1e300), 0.0); }, 0},
      {"a seed beyond single precision", [](Runtime& rt) { rt.randomize(1e39); }, 6},
      {"the largest seed that rounds", [](Runtime& rt) { rt.randomize(3.4e38); }, 0},
      {"an infinite seed", [](Runtime& rt) { rt.randomize(-kInf); }, 0},
      {"the first fault wins",
       [](Runtime& rt) {
         // Three faults in one statement; only the division by zero, code 11, is raised.
         rt.divide(1.0, 0);
         rt.multiply(1e200, 1e200);
         rt.to_integer(1e9);
       },
       11},
  };
  headless::ScriptedKeys keys;
  headless::FixedClock clock;
  headless::RecordingLoader loader;
  for (const Case& c : cases) {
    Runtime rt(keys, clock, loader);
    c.statement(rt);
    // The second call finds nothing, since the first one cleared the recorded fault.
    EXPECT_EQ(error_code_of([&] { rt.end_statement(); }), c.code) << c.what;
    EXPECT_EQ(error_code_of([&] { rt.end_statement(); }), 0) << c.what << ": raised twice";
  }
}

// The usual names are checked against real files with the loader; these
// are the edges of the rule.
TEST(ProgramControl, ModuleFileNameEdges) {
  struct Case {
    const char* name;
    const char* file;
  };
  // A name with a dot after its last backslash is kept as it is. A dot before a backslash does not
  // count, so "\\AB" gets ".KVT". An empty name becomes ".KVT".
  const Case cases[] = {{"", ".KVT"}, {"AB.", "AB."}, {"X\\.A", "X\\.A"}, {"\\AB", "\\AB.KVT"}};
  for (const Case& c : cases) {
    const std::string name = c.name;
    EXPECT_EQ(module_file_name(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size())), c.file)
        << c.name;
  }
  // A 300-character name is cut to 256 characters before ".KVT" is added.
  const std::string long_name(300, 'A');
  EXPECT_EQ(module_file_name(std::span(reinterpret_cast<const std::uint8_t*>(long_name.data()), long_name.size())),
            std::string(256, 'A') + ".KVT");
}

}  // namespace
}  // namespace console
