// UTF-8 read a byte at a time: each well-formed sequence its code point,
// each malformed one U+FFFD by the rule of maximal subparts, the same in
// whatever pieces the bytes come.
#include "console/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console {
namespace {

constexpr char32_t kBad = kReplacementCharacter;

// The code points of the bytes, a sequence still open at the end counting
// as cut short.
std::u32string decoded(const std::string& bytes) {
  Utf8Decoder decoder;
  std::u32string out;
  for (const char byte : bytes) {
    const Utf8Decoder::Step step = decoder.feed(static_cast<std::uint8_t>(byte));
    for (int i = 0; i < step.count; ++i) out += step.points[i];
  }
  if (decoder.flush()) out += kBad;
  return out;
}

struct Case {
  std::string bytes;
  std::u32string points;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"A\x7f", U"A\x7f"},
      {"\xc3\xa9\xe2\x94\x80\xf0\x9f\x98\x80", U"\u00e9\u2500\U0001F600"},
      {"\xef\xbf\xbd", {kBad}},                             // U+FFFD itself
      {"\xf4\x8f\xbf\xbf", U"\U0010FFFF"},                  // the last code point
      {"\x80", {kBad}},                                     // a continuation byte alone
      {"\xc0\xaf", {kBad, kBad}},                           // overlong, and C0 starts nothing
      {"\xe0\x80\xaf", {kBad, kBad, kBad}},                 // overlong in three bytes
      {"\xed\xa0\x80", {kBad, kBad, kBad}},                 // a surrogate
      {"\xf4\x90\x80\x80", {kBad, kBad, kBad, kBad}},       // above U+10FFFF
      {"\xf5\xff", {kBad, kBad}},
      {"\xe2\x82" "A", {kBad, U'A'}},                       // cut short: one U+FFFD, then the byte
      {"\xf0\x9f\x98" "\xc3\xa9", {kBad, U'\u00e9'}},
      {"\xe2\x82", {kBad}},                                 // cut short by the end
  };
  return all;
}

TEST(Utf8Decoder, WellFormedAndMalformedSequences) {
  for (const Case& c : cases()) EXPECT_EQ(decoded(c.bytes), c.points) << ::testing::PrintToString(c.bytes);
}

// Text read a character at a time gives the same code points as the bytes
// read one at a time, and knows a malformed sequence from U+FFFD itself.
TEST(Utf8Decoder, CharacterAtAPlaceReadsAsTheBytesDo) {
  for (const Case& c : cases()) {
    std::u32string points;
    std::string bad;  // one mark a character: w well formed, m malformed
    for (std::size_t at = 0; at < c.bytes.size();) {
      const Utf8Character character = utf8_character_at(c.bytes, at);
      ASSERT_GE(character.length, 1u);
      points += character.code_point;
      bad += character.well_formed ? 'w' : 'm';
      at += character.length;
    }
    EXPECT_EQ(points, c.points) << ::testing::PrintToString(c.bytes);
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(bad[i] == 'w', c.bytes == "\xef\xbf\xbd" || points[i] != kBad) << ::testing::PrintToString(c.bytes);
    }
  }
  const Utf8Character cut = utf8_character_at("\xf0\x9f\x98\xc3\xa9", 0);
  EXPECT_EQ(cut.length, 3u);
  EXPECT_FALSE(cut.well_formed);
}

TEST(Utf8Decoder, PendingUntilASequenceIsWhole) {
  Utf8Decoder decoder;
  EXPECT_EQ(decoder.feed(0xE2).count, 0);
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(decoder.feed(0x94).count, 0);
  const Utf8Decoder::Step step = decoder.feed(0x80);
  ASSERT_EQ(step.count, 1);
  EXPECT_EQ(step.points[0], U'\u2500');
  EXPECT_FALSE(decoder.pending());
  EXPECT_FALSE(decoder.flush());
}

}  // namespace
}  // namespace console
