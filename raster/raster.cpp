/*
 * Renders the screen into an Image by drawing it into a scratch buffer of 0x00RRGGBB pixels at
 * scale 1 through draw_screen, then unpacking each pixel into an Rgb.
 */
#include "raster/raster.h"

#include <cstdint>
#include <vector>

#include "raster/pixels.h"

namespace raster {

void render_screen(const console::Console& screen, BlinkPhase blink, Image& into, const Glyphs& font) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kImageWidth) * kImageHeight);
  const PixelTarget target{pixels.data(), kImageWidth, 1, packed_colours()};
  // The built-in font reuses the cached rows; any other font gets its GlyphRows built on each
  // call.
  if (&font == &kFont) {
    draw_screen(screen, blink, target);
  } else {
    draw_screen(screen, blink, target, GlyphRows(font));
  }
  // Unpacks red, green and blue from bits 16, 8 and 0; `into` must be at least kImageWidth by
  // kImageHeight.
  std::size_t i = 0;
  for (int y = 0; y < kImageHeight; ++y) {
    for (int x = 0; x < kImageWidth; ++x, ++i) {
      const std::uint32_t pixel = pixels[i];
      into.at(x, y) = Rgb{static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                          static_cast<std::uint8_t>(pixel)};
    }
  }
}

Image render_screen(const console::Console& screen, BlinkPhase blink, const Glyphs& font) {
  Image image(kImageWidth, kImageHeight);
  render_screen(screen, blink, image, font);
  return image;
}

}  // namespace raster
