#include "tools/icon.h"

#include <algorithm>

#include "raster/font.h"
#include "raster/palette.h"

namespace tools {

namespace {

// The ink of the capitals in the font: columns 0-6, rows 2-11; a letter
// takes its cell's 8 columns, so the next one follows after a blank one.
constexpr int kInkTop = 2;
constexpr int kInkHeight = 10;
constexpr int kInkWidth = 7;
constexpr int kLetterAdvance = 8;
constexpr unsigned char kInitials[2] = {'D', 'K'};

void fill(raster::Image& image, int x, int y, int width, int height, raster::Rgb colour) {
  for (int row = y; row < y + height; ++row) {
    for (int column = x; column < x + width; ++column) image.at(column, row) = colour;
  }
}

// A frame line of `width` pixels, `inset` pixels in from the edge.
void frame(raster::Image& image, int inset, int width, raster::Rgb colour) {
  const int size = image.width();
  fill(image, inset, inset, size - 2 * inset, width, colour);
  fill(image, inset, size - inset - width, size - 2 * inset, width, colour);
  fill(image, inset, inset, width, size - 2 * inset, colour);
  fill(image, size - inset - width, inset, width, size - 2 * inset, colour);
}

}  // namespace

IconLayout icon_layout(int size) {
  IconLayout layout;
  layout.frame_width = std::max(1, size / 32);
  layout.double_frame = size >= 32;
  // The frame's lines (and the gap between a double one's), then a blank
  // line as wide before the letters.
  const int border = layout.frame_width * (layout.double_frame ? 4 : 2);
  const int inner = size - 2 * border;
  layout.letters = inner >= kLetterAdvance + kInkWidth ? 2 : 1;
  const int width = (layout.letters - 1) * kLetterAdvance + kInkWidth;
  layout.scale_x = std::max(1, inner / width);
  // Taller than wide at most twice over, as the screen's cells are.
  layout.scale_y = std::clamp(inner / kInkHeight, 1, 2 * layout.scale_x);
  layout.scale_x = std::min(layout.scale_x, layout.scale_y);
  layout.x = (size - width * layout.scale_x) / 2;
  layout.y = (size - kInkHeight * layout.scale_y) / 2;
  return layout;
}

raster::Image draw_icon(int size) {
  const IconLayout layout = icon_layout(size);
  raster::Image icon(size, size);
  fill(icon, 0, 0, size, size, raster::palette_colour(kIconBackground));
  const raster::Rgb yellow = raster::palette_colour(kIconFrame);
  frame(icon, 0, layout.frame_width, yellow);
  if (layout.double_frame) frame(icon, 2 * layout.frame_width, layout.frame_width, yellow);
  const raster::Rgb white = raster::palette_colour(kIconLetters);
  for (int letter = 0; letter < layout.letters; ++letter) {
    const int left = layout.x + letter * kLetterAdvance * layout.scale_x;
    for (int row = 0; row < kInkHeight; ++row) {
      for (int column = 0; column < kInkWidth; ++column) {
        if (raster::glyph_pixel(raster::kFont, kInitials[letter], kInkTop + row, column)) {
          fill(icon, left + column * layout.scale_x, layout.y + row * layout.scale_y, layout.scale_x, layout.scale_y,
               white);
        }
      }
    }
  }
  return icon;
}

}  // namespace tools
