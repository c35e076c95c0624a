#include "web/frame.h"

#include "console/blink.h"
#include "raster/pixels.h"

namespace web {

namespace {

// The picture in the phase, drawn straight in the canvas's layout.
void draw_picture(const console::Console& screen, console::BlinkPhase phase, Rgba& into) {
  static const raster::PixelColours kColours = raster::rgba_colours();
  into.resize(static_cast<std::size_t>(raster::kImageWidth) * raster::kImageHeight);
  raster::draw_screen(screen, phase, raster::PixelTarget{into.data(), raster::kImageWidth, 1, kColours});
}

}  // namespace

void Frame::draw(const console::Console& screen) {
  draw_picture(screen, console::BlinkPhase::kVisible, visible_);
  blinks_ = console::has_blinking(screen);
  if (blinks_) {
    draw_picture(screen, console::BlinkPhase::kHidden, hidden_);
  } else {
    hidden_.clear();
  }
  border_ = raster::palette_colour(screen.border_colour());
}

}  // namespace web
