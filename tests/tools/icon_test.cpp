// The icons: the initials in the raster's font, in the palette's colours,
// large enough to read at every size.
#include <gtest/gtest.h>

#include "raster/font.h"
#include "raster/palette.h"
#include "tools/icon.h"

namespace tools {
namespace {

using raster::Image;
using raster::Rgb;

TEST(Icon, EverySizeShowsTheInitialsInTheFontEnlargedByWholeNumbers) {
  for (const int size : kIconSizes) {
    SCOPED_TRACE(size);
    const Image icon = draw_icon(size);
    ASSERT_EQ(icon.width(), size);
    ASSERT_EQ(icon.height(), size);
    const Rgb blue = raster::palette_colour(kIconBackground);
    const Rgb yellow = raster::palette_colour(kIconFrame);
    const Rgb white = raster::palette_colour(kIconLetters);
    // Three colours of the palette, and nothing between them.
    int letter_pixels = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const Rgb p = icon.at(x, y);
        ASSERT_TRUE(p == blue || p == yellow || p == white) << x << "," << y;
        letter_pixels += p == white;
      }
    }
    // The frame runs round the edge.
    for (int i = 0; i < size; ++i) {
      ASSERT_EQ(icon.at(i, 0), yellow);
      ASSERT_EQ(icon.at(size - 1, i), yellow);
    }
    // Each white pixel is one of a letter's font pixels, enlarged: reading
    // the letters back at their scale gives the glyphs' ink exactly.
    const IconLayout layout = icon_layout(size);
    ASSERT_EQ(layout.letters, size < 32 ? 1 : 2);
    int counted = 0;
    for (int letter = 0; letter < layout.letters; ++letter) {
      const std::uint8_t glyph = letter == 0 ? 'D' : 'K';
      for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 7; ++column) {
          const bool ink = raster::glyph_pixel(raster::kFont, glyph, 2 + row, column);
          for (int dy = 0; dy < layout.scale_y; ++dy) {
            for (int dx = 0; dx < layout.scale_x; ++dx) {
              const int x = layout.x + (letter * 8 + column) * layout.scale_x + dx;
              const int y = layout.y + row * layout.scale_y + dy;
              ASSERT_EQ(icon.at(x, y) == white, ink) << "letter " << letter << " pixel " << column << "," << row;
              counted += ink;
            }
          }
        }
      }
    }
    EXPECT_EQ(counted, letter_pixels) << "white pixels outside the letters";
    // Large enough to read: the letters take most of the icon's height.
    EXPECT_GE(10 * layout.scale_y * 2, size) << "letters under half the icon's height";
  }
}

}  // namespace
}  // namespace tools
