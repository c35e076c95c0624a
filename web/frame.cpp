/*
 * Draws a console screen into two RGBA buffers laid out for a canvas: the visible blink phase on
 * every draw, and the hidden phase only when the screen has blinking. It also keeps the border's
 * palette colour. Both buffers are allocated once, uninitialised, and reused by each draw.
 */
#include "web/frame.h"

#include "console/blink.h"
#include "raster/pixels.h"

namespace web {

namespace {

constexpr std::size_t kPixels = static_cast<std::size_t>(raster::kImageWidth) * raster::kImageHeight;

// The picture in the phase, drawn straight in the canvas's layout.
void draw_picture(const console::Console& screen, console::BlinkPhase phase, std::uint32_t* into) {
  // Built on the first draw and shared by every frame afterwards.
  static const raster::PixelColours kColours = raster::rgba_colours();
  raster::draw_screen(screen, phase, raster::PixelTarget{into, raster::kImageWidth, 1, kColours});
}

}  // namespace

Frame::Frame() : visible_(new std::uint32_t[kPixels]), hidden_(new std::uint32_t[kPixels]) {}

void Frame::draw(const console::Console& screen) {
  draw_picture(screen, console::BlinkPhase::kVisible, visible_.get());
  blinks_ = console::has_blinking(screen);
  // When the screen does not blink, the hidden buffer keeps whatever it held before. Readers check
  // blinks() before using it.
  if (blinks_) draw_picture(screen, console::BlinkPhase::kHidden, hidden_.get());
  border_ = raster::palette_colour(screen.border_colour());
}

}  // namespace web
