/*
 * Checks chr, repeat_char, concat, text and compare_strings, and the StringSpace accounting behind
 * StringValue. Bad arguments raise 5, a result over 32750 bytes raises 15, and a full StringSpace
 * raises 14. StringSpace is global, so tests that shrink its capacity put the old one back. used()
 * coming back to its start shows that every value was released.
 */
#include "console/strings.h"

#include <gtest/gtest.h>

#include "tests/console/error_code_of.h"

#include "console/errors.h"

namespace console {
namespace {

TEST(Strings, LimitsAndArgumentChecks) {
  struct Case {
    const char* what;
    std::function<void()> operation;
    int code;
  };
  // chr takes 0 to 255, and repeat_char takes counts from 0. The longest string is 32750 bytes, so
  // 32751 and a 40000-byte join both raise 15. A code of 0 means nothing was raised.
  const Case cases[] = {
      {"chr(256)", [] { chr(256); }, 5},
      {"chr(-1)", [] { chr(-1); }, 5},
      {"chr(0)", [] { EXPECT_EQ(chr(0).size(), 1u); }, 0},
      {"repeat_char(0, 205)", [] { EXPECT_TRUE(repeat_char(0, 205).empty()); }, 0},
      {"repeat_char(-1, 32)", [] { repeat_char(-1, 32); }, 5},
      {"repeat_char(1, 256)", [] { repeat_char(1, 256); }, 5},
      {"repeat_char(32751, 32)", [] { repeat_char(32751, 32); }, 15},
      {"repeat_char(32750, 32)", [] { EXPECT_EQ(repeat_char(32750, 32).size(), 32750u); }, 0},
      {"concat of 2 x 20000", [] { concat(repeat_char(20000, 65), repeat_char(20000, 66)); }, 15},
  };
  // Every value the cases made must be released by now, including those of failing calls.
  for (const Case& c : cases) EXPECT_EQ(error_code_of(c.operation), c.code) << c.what;
  EXPECT_EQ(StringSpace::used(), 0u);
}

TEST(Strings, ConcatKeepsOrder) {
  // Pieces join left to right: 1 + 77 + 1 = 79 bytes.
  const StringValue top = Concat() << chr(201) << repeat_char(77, 205) << chr(187);
  ASSERT_EQ(top.size(), 79u);
  EXPECT_EQ(top[0], 201);
  for (std::size_t i = 1; i < 78; ++i) EXPECT_EQ(top[i], 205);
  EXPECT_EQ(top[78], 187);
}

TEST(Strings, CompareIsExactBytewiseAndCaseSensitive) {
  EXPECT_NE(text("q"), text("Q"));
  EXPECT_EQ(text("Q"), text("Q"));
  EXPECT_NE(text("Q"), text("Q "));
  EXPECT_NE(text("Q"), StringValue());
  // Bytes compare one by one as unsigned values, and a prefix sorts first.
  EXPECT_TRUE(compare_strings(text("A"), text("AB")) < 0);
  EXPECT_TRUE(compare_strings(text("B"), text("AB")) > 0);
  EXPECT_TRUE(compare_strings(StringValue(), StringValue()) == 0);
  EXPECT_TRUE(compare_strings(chr(200), chr(65)) > 0);
}

TEST(Strings, TextConstantsBecomeCodePage437) {
  // Each UTF-8 character becomes one code page 437 byte, so ß becomes 225.
  const StringValue beta = text("ßETA ░▓║╗╝╚╔═");
  const std::uint8_t expected[] = {225, 'E', 'T', 'A', ' ', 176, 178, 186, 187, 188, 200, 201, 205};
  ASSERT_EQ(beta.size(), sizeof expected);
  for (std::size_t i = 0; i < beta.size(); ++i) EXPECT_EQ(beta[i], expected[i]) << i;
}

TEST(StringSpace, AssignmentReleasesTheOldValueAndCopiesAreOwnValues) {
  const std::size_t before = StringSpace::used();
  StringValue key;
  key = text("A");
  const std::size_t one = StringSpace::used();
  key = text("B");
  EXPECT_EQ(StringSpace::used(), one);  // the first value was released
  StringValue other = key;              // a copy of its own
  key = text("C");
  EXPECT_EQ(other, text("B"));
  other = StringValue();
  key = StringValue();
  EXPECT_EQ(StringSpace::used(), before);
}

TEST(StringSpace, FullSpaceRaisesFourteen) {
  const std::size_t capacity = StringSpace::capacity();
  // A held 90-byte value takes 94 stored bytes and a 20-byte request takes 24. That makes 118,
  // which is over 100. Once held is released, the 24 bytes fit.
  StringSpace::set_capacity(100);
  StringValue held = repeat_char(90, 65);
  EXPECT_EQ(error_code_of([] { repeat_char(20, 66); }), 14);
  held = StringValue();
  EXPECT_EQ(error_code_of([] { repeat_char(20, 66); }), 0);
  StringSpace::set_capacity(capacity);
}

// A line joined from pieces needs room for one join at a time: the line so
// far, the next piece and the joined value, the pieces before released and
// the ones after not yet made. Three pieces of 10 bytes (14 stored each):
// the second join holds the 20-byte line (24), the third piece (14) and the
// 30-byte result (34), 72 bytes at the most.
TEST(StringSpace, LineOfPiecesNeedsRoomForOneJoinAtATime) {
  const std::size_t capacity = StringSpace::capacity();
  auto line = [] {
    const StringValue joined = Concat() << repeat_char(10, 'A') << repeat_char(10, 'B') << repeat_char(10, 'C');
    EXPECT_EQ(joined.view(), std::string(10, 'A') + std::string(10, 'B') + std::string(10, 'C'));
  };
  StringSpace::set_capacity(72);
  EXPECT_EQ(error_code_of(line), 0);
  // This is one byte below the peak of the second join, so that join raises 14.
  StringSpace::set_capacity(71);
  EXPECT_EQ(error_code_of(line), 14);
  StringSpace::set_capacity(capacity);
  // The failed line must still release everything it made.
  EXPECT_EQ(StringSpace::used(), 0u);
}

TEST(Errors, CallSitesGetDistinctPositions) {
  std::uint32_t first = 0, second = 0;
  try { chr(-1); } catch (const RuntimeError& e) { first = e.position(); }
  try { chr(-1); } catch (const RuntimeError& e) { second = e.position(); }
  EXPECT_NE(first, 0u);
  // Each throwing call site gets its own non-zero position, and Site::fixed sets one outright.
  EXPECT_NE(first, second);
  EXPECT_EQ(RuntimeError(53, Site::fixed(10566)).position(), 10566u);
}

}  // namespace
}  // namespace console
