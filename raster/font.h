// The screen font: 256 glyphs of 8 x 16 pixels in code page 437 order,
// compiled into the program (font_data.cpp is generated from the Linux
// console's default8x16 font by tools/font_source.cpp).
#pragma once

#include <array>
#include <cstdint>

namespace raster {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// Row r of glyph g is one byte, the leftmost pixel in bit 7.
using Glyphs = std::array<std::array<std::uint8_t, kGlyphHeight>, 256>;
extern const Glyphs kFont;

inline bool glyph_pixel(const Glyphs& font, std::uint8_t glyph, int row, int column) {  // 0-based
  return ((font[glyph][static_cast<std::size_t>(row)] >> (7 - column)) & 1) != 0;
}

}  // namespace raster
