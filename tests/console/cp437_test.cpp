// Code page 437 and Unicode, both ways: each glyph's character finds the
// glyph again, and text from the program's sources becomes glyph codes.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console {
namespace {

TEST(CodePage437, EveryGlyphsCharacterLeadsBackToIt) {
  for (int glyph = 1; glyph < 256; ++glyph) {
    const char32_t c = kCp437ToUnicode[static_cast<std::size_t>(glyph)];
    EXPECT_EQ(cp437_from_unicode(c), glyph) << "glyph " << glyph;
  }
  // Glyph 0 is a blank too; a blank typed or written is glyph 32.
  EXPECT_EQ(cp437_from_unicode(U' '), 32);
  EXPECT_EQ(kCp437ToUnicode[1], U'\u263A');     // graphic forms, not controls
  EXPECT_EQ(kCp437ToUnicode[127], U'\u2302');
  EXPECT_EQ(cp437_from_unicode(U'\u20AC'), -1);  // no euro sign
}

TEST(CodePage437, UnicodeTextBecomesGlyphCodes) {
  struct Case {
    std::string utf8;
    std::string glyphs;
  };
  const std::vector<Case> cases = {
      {"DREVA KOSH", "DREVA KOSH"},
      {"\u2554\u2550\u2557\u2591\u2592\u2593\u2588", "\xC9\xCD\xBB\xB0\xB1\xB2\xDB"},
      {"\u00DFETA", "\xE1" "ETA"},
      {"\u263A\u2302", "\x01\x7F"},
      {"\u20AC1", "?1"},              // a character the code page lacks
      {"a\xC0\xAF" "b", "a??b"},      // an overlong form: C0 starts nothing, AF has no lead
      {"\xE2\x95", "?"},              // cut short by the end
      {"\x80\x80", "??"},             // continuation bytes alone
  };
  for (const Case& c : cases) EXPECT_EQ(cp437_from_utf8(c.utf8), c.glyphs) << c.utf8;
}

TEST(CodePage437, GlyphsAsUtf8) {
  EXPECT_EQ(utf8_of_glyph('A'), "A");
  EXPECT_EQ(utf8_of_glyph(0xE1), "\u00DF");         // two bytes
  EXPECT_EQ(utf8_of_glyph(0xC9), "\u2554");         // three bytes
  std::string four;
  append_utf8(four, U'\U0001F600');
  EXPECT_EQ(four, "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace console
