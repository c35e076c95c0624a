#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "tests/script/screen_check.h"

namespace script_test {
namespace {

// The place drawn for a line, worked out here from the seeding rule and the
// generator on their own: the seed rounded to single precision gives the
// state, each draw is S := S * 134775813 + 1 (mod 2^32), value S / 2^32 in
// its top 31 bits.
struct Place {
  int row;
  int column;
  friend bool operator==(const Place&, const Place&) = default;
};

Place place_from_seed(double seed, int k) {
  std::uint32_t state = std::bit_cast<std::uint32_t>(static_cast<float>(seed));
  auto draw = [&state] {
    state = state * 134775813u + 1u;
    return static_cast<double>(state >> 1) / 2147483648.0;
  };
  const int row = static_cast<int>(std::floor(draw() * 20)) + 1;
  const int column = static_cast<int>(std::floor(draw() * k)) + 1;
  return {row, column};
}

// One tick is 65536 / 1193180 s.
Place place_at_tick(std::uint32_t ticks, int k) { return place_from_seed(ticks * (65536.0 / 1193180.0), k); }

constexpr std::uint32_t kTicksPerDay = 1573040;

// The first tick of the day whose place for k satisfies the condition.
std::optional<std::uint32_t> first_tick_where(int k, const std::function<bool(Place)>& wanted) {
  for (std::uint32_t tick = 0; tick < kTicksPerDay; ++tick) {
    if (wanted(place_at_tick(tick, k))) return tick;
  }
  return std::nullopt;
}

struct DialogueLine {
  const char* text;
  int k;
  int length;
};

// The 36 lines with their column ranges and lengths.
const DialogueLine kLines[] = {
    {"[BOJ]: HEY THE LIGHTS WENT OUT!", 40, 31},
    {"[KRELD]: FAST, AREN'T YOU?", 40, 26},
    {"[OKU]: <ENTERING THE ROOM> HEY! THE LIGHTS ARE OUT!", 15, 51},
    {"[KRELD]: I SEE YOUR WIFE IS AS FAST AS YOU!", 30, 43},
    {"[DWENK]: I'M SCARED!", 40, 20},
    {"[QUILA]: DON'T WORRY, BABY, I'M HERE!", 30, 37},
    {"[DROM]: YEAH! YOU HAVE QUILA TO PROTECT YA, BIG GUY!", 20, 52},
    {"[TRISK]: WILL YOU STOP IT, DROMALD?!", 30, 36},
    {"[ULLIE]: NO GUYS BETTER BE NEAR ZORIVEL WHEN THE LIGHTS COME ON!", 10, 64},
    {"[ZORIVEL]: WILL YOU JUST CALM DOWN?!", 40, 36},
    {"[VOB]: FOR GOD'S SAKE, SOMEONE GO TURN ON THE LIGHTS!", 15, 53},
    {"[ANSELKA]: <GLUB, GLUB, GLUB>", 40, 29},
    {"[VOB]: <EASED> UM, NEVER MIND ABOUT THOSE *OH!* LIGHTS...", 10, 57},
    {"[GORSK]: I CAN USE MY INDIAN SKILLS!", 40, 36},
    {"[UL]: UM, TO DO WHAT, GORSK?", 40, 28},
    {"[VOB]: OH YES BABY! YES!", 40, 24},
    {"[HALVEN]: WHAT'S GOING ON OVER THERE?", 40, 37},
    {"[OKU]: IT'S BETTER NOT TO KNOW...", 40, 33},
    {"[GORSK]: TO CAREFULLY NAVIGATE THROUGH THE HOUSE!", 10, 49},
    {"[UL]: AND THEN DO WHAT?", 40, 23},
    {"[GORSK]: UM, TURN ON THE LIGHTS OR SOMETHING.", 20, 45},
    {"[OKU]: I THINK WE BETTER HOLD OFF ON THE LIGHTS.", 30, 48},
    {"[QUILA]: WE CAN'T! MY DWENKY-POO IS A-SCARED!", 40, 45},
    {"[DWENK]: <WHIMPERING> AM NOT...", 40, 31},
    {"[VOB]: OH, BABY! DON'T BITE! OUCH!", 40, 34},
    {"[DROM]: HEY, I HAVEN'T HEARD FROM BOJ IN AWHILE...", 40, 50},
    {"[TRISK]: OR FROM KRELD FOR THAT MATTER...", 40, 41},
    {"[VOB]: IT TICKLES WHEN YOU DO THAT WITH YOUR TONGUE!", 30, 52},
    {"[ZORIVEL]: DO YOU THINK THEY DITCHED US?", 30, 40},
    {"[VOB]: I NEVER COULD FIGURE OUT HOW YOU DO THAT...", 20, 50},
    {"[GORSK]: MAYBE THEY WENT TO TURN ON THE LIGHTS?", 15, 47},
    {"[EVERYONE]: DOUBT IT!", 40, 21},
    {"[OKU]: YOU KNOW WHAT JOKERS THEY ARE!", 40, 37},
    {"[TRISK]: DO YOU THINK THIS WHOLE THING IS A JOKE?", 10, 49},
    {"[OKU]: I DON'T FIND BOJ'S JOKES FUNNY.", 40, 38},
    {"[DWENK]: ME NEITHER!", 40, 20},
};

// Each speaker always speaks in the same colour.
int speaker_colour(const std::string& line) {
  static const std::map<std::string, int> kColours = {
      {"BOJ", 1},     {"KRELD", 2}, {"HALVEN", 3},   {"DWENK", 4},   {"OKU", 5},  {"DROM", 6},
      {"TRISK", 7},   {"UL", 8},    {"ULLIE", 8},    {"ZORIVEL", 9}, {"VOB", 10}, {"ANSELKA", 11},
      {"GORSK", 12},  {"QUILA", 13}, {"EVERYONE", 14},
  };
  const std::string speaker = line.substr(1, line.find(']') - 1);
  const auto found = kColours.find(speaker);
  EXPECT_NE(found, kColours.end()) << speaker;
  return found == kColours.end() ? -1 : found->second;
}

// Where a line's text stands when drawn at this place: a line that would
// pass column 80 goes whole to column 1 of the row below.
Place where_written(Place drawn, int length) {
  if (drawn.column + length - 1 > 80) return {drawn.row + 1, 1};
  return drawn;
}

// In a whole run, line n is reseeded after wait 5 + n and shown at wait 6 + n.
constexpr int wait_showing_line(int n) { return 6 + n; }

// Keys for the title, notice and menu ("Y"), the three introduction pages,
// then count more.
std::string keys_into_the_scene(int count) { return "xxY" "abc" + std::string(static_cast<std::size_t>(count), 'k'); }

TEST(BlackoutScene, TestsOwnGeneratorGivesTheWorkedValues) {
  EXPECT_EQ(place_from_seed(0, 40), (Place{1, 2}));
  EXPECT_EQ(place_from_seed(1, 40), (Place{5, 10}));
  EXPECT_EQ(place_from_seed(43200, 40), (Place{9, 4}));
  EXPECT_EQ(place_at_tick(786520, 40), (Place{9, 4})) << "noon seeds like 43200";
}

TEST(BlackoutScene, EveryLineAloneAtItsDrawnPlaceInItsSpeakersColour) {
  // The clock moves on by a different number of ticks at every wait.
  auto tick_for_line = [](int n) { return static_cast<std::uint32_t>(100000 + 9973 * n * n) % kTicksPerDay; };
  Session session(keys_into_the_scene(36));
  session.settings.before_wait = [&](headless::WaitControl& at) {
    if (at.wait() >= 6) at.set_ticks(tick_for_line(at.wait() - 5));
  };
  session.run();

  for (int n = 1; n <= 36; ++n) {
    const DialogueLine& line = kLines[n - 1];
    SCOPED_TRACE("line " + std::to_string(n));
    ASSERT_EQ(static_cast<int>(std::string(line.text).size()), line.length);
    const Place drawn = place_at_tick(tick_for_line(n), line.k);
    ASSERT_GE(drawn.row, 1);
    ASSERT_LE(drawn.row, 20);
    ASSERT_GE(drawn.column, 1);
    ASSERT_LE(drawn.column, line.k);
    const Place at = where_written(drawn, line.length);

    const console::Console& shown = session.at_wait(wait_showing_line(n));
    ExpectedScreen expected;
    expected.blank_on(1, 25, 1, 80, 0).text(at.row, at.column, line.text, on(speaker_colour(line.text), 0));
    EXPECT_TRUE(expected.matches(shown));
    EXPECT_EQ(shown.border_colour(), 0);
    EXPECT_FALSE(shown.cursor_visible());
  }
}

TEST(BlackoutScene, LinesPastColumn80MoveWholeToTheRowBelow) {
  struct Case {
    const char* name;
    int line;
    int row;                         // the drawn row wanted, 0 for any
    int first_column, last_column;   // the drawn columns wanted
    bool moves;
  };
  const Case cases[] = {
      {"line 23 at 37-40", 23, 0, 37, 40, true},
      {"line 23 at 36 ends in column 80", 23, 0, 36, 36, false},
      {"line 26 at 32-40", 26, 0, 32, 40, true},
      {"line 26 at row 20, column 35 reaches row 21", 26, 20, 35, 35, true},
      {"line 28 at 30", 28, 0, 30, 30, true},
      {"line 28 at 29 ends in column 80", 28, 0, 29, 29, false},
      {"line 27 at 40 ends in column 80", 27, 0, 40, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DialogueLine& line = kLines[c.line - 1];
    const auto tick = first_tick_where(line.k, [&](Place p) {
      return (c.row == 0 || p.row == c.row) && p.column >= c.first_column && p.column <= c.last_column;
    });
    ASSERT_TRUE(tick.has_value());
    const Place drawn = place_at_tick(*tick, line.k);

    Session session(keys_into_the_scene(c.line));
    session.settings.before_wait = [&](headless::WaitControl& at) {
      if (at.wait() == wait_showing_line(c.line) - 1) at.set_ticks(*tick);
    };
    session.run();
    const console::Console& shown = session.at_wait(wait_showing_line(c.line));

    ExpectedScreen expected;
    expected.blank_on(1, 25, 1, 80, 0);
    if (c.moves) {
      expected.text(drawn.row + 1, 1, line.text, on(speaker_colour(line.text), 0));
      EXPECT_EQ(shown.cursor(), (console::Position{drawn.row + 2, 1}));
    } else {
      ASSERT_EQ(drawn.column + line.length - 1, 80);
      expected.text(drawn.row, drawn.column, line.text, on(speaker_colour(line.text), 0));
      // The wrap after column 80 and the new_line skip the next row.
      EXPECT_EQ(shown.cursor(), (console::Position{drawn.row + 2, 1}));
    }
    EXPECT_TRUE(expected.matches(shown)) << "drawn at row " << drawn.row << ", column " << drawn.column;
  }
}

TEST(BlackoutScene, LinesTypedAheadWithinOneTickShareTheirPlace) {
  // The clock moves on by one tick at every wait; find a start at which
  // two successive ticks give different rows.
  std::uint32_t start = 500000;
  while (place_at_tick(start + 6, 40).row == place_at_tick(start + 7, 40).row) ++start;
  auto run = [&](bool type_ahead, Session& session) {
    session.settings.before_wait = [start, type_ahead](headless::WaitControl& at) {
      at.set_ticks(start + static_cast<std::uint32_t>(at.wait()));
      // At the last page's wait, that page's key and line 1's come together.
      if (type_ahead && at.wait() == 6) at.type_ahead();
    };
    session.run();
  };
  Session one_by_one(keys_into_the_scene(1));
  run(false, one_by_one);
  Session typed_ahead(keys_into_the_scene(1));
  run(true, typed_ahead);

  const auto line_1 = find_text(one_by_one.at_wait(7), kLines[0].text);
  const auto line_2_later = find_text(one_by_one.at_wait(8), kLines[1].text);
  const auto line_2_typed_ahead = find_text(typed_ahead.at_wait(7), kLines[1].text);
  ASSERT_TRUE(line_1 && line_2_later && line_2_typed_ahead);

  const Place same_tick = place_at_tick(start + 6, 40);
  EXPECT_EQ(*line_1, (console::Position{same_tick.row, same_tick.column}));
  EXPECT_EQ(*line_2_typed_ahead, *line_1) << "line 2 reseeded in line 1's tick";
  EXPECT_NE(line_2_later->row, line_1->row) << "a tick later line 2 moves";
}

TEST(BlackoutScene, TheLightsComeBackOnInWhiteOnBlack) {
  Session session(keys_into_the_scene(38));
  session.run();
  struct Screen {
    int wait;
    int column;
    const char* text;
  };
  const Screen screens[] = {{43, 34, "SUDDENLY..."}, {44, 29, "THE LIGHTS CAME BACK ON!"}};
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.text);
    const console::Console& shown = session.at_wait(s.wait);
    ExpectedScreen expected;
    expected.blank_on(1, 25, 1, 80, 0).text(13, s.column, s.text, on(15, 0));
    EXPECT_TRUE(expected.matches(shown));
    EXPECT_EQ(shown.border_colour(), 0);
    EXPECT_EQ(shown.cursor(), (console::Position{14, 1}));
  }
}

}  // namespace
}  // namespace script_test
