// The 16 colours of the text screen, as the display hardware showed them.
#pragma once

#include <array>
#include <cstdint>

namespace raster {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Colour codes 0-15 in the screen's order (1 blue, 4 red, 6 brown).
inline constexpr std::array<Rgb, 16> kPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The terminal's index of the same colour: terminals number the eight
// colours in the other order (1 red, 3 brown, 4 blue, 6 cyan); bit 3, bright,
// stays. The swap is its own inverse, so it also gives the code of a
// terminal's index.
inline constexpr int terminal_colour_index(int code) {
  constexpr std::array<int, 8> kSwap = {0, 4, 2, 6, 1, 5, 3, 7};
  return (code & 8) | kSwap[static_cast<std::size_t>(code & 7)];
}

// The colour of a code; only its low four bits count.
inline constexpr Rgb palette_colour(int code) { return kPalette[static_cast<std::size_t>(code & 0x0F)]; }

}  // namespace raster
