// Code page 437: the screen's 256 glyphs and their Unicode forms.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// Unicode code point of each glyph. Codes 1-31 and 127 are the graphic
// forms (☺ … ▼, ⌂), never control characters; code 0 is a blank.
extern const std::array<char32_t, 256> kCp437ToUnicode;

// The glyph for a code point, or -1 where code page 437 has none.
int cp437_from_unicode(char32_t code_point);

// Appends the UTF-8 bytes of a code point.
void append_utf8(std::string& out, char32_t code_point);

// The UTF-8 bytes of a glyph.
std::string utf8_of_glyph(std::uint8_t glyph);

// Converts UTF-8 text written in the program's sources to glyph codes.
// Characters without a glyph become '?'.
std::string cp437_from_utf8(std::string_view utf8);

}  // namespace console
