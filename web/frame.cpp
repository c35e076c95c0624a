#include "web/frame.h"

#include "console/blink.h"

namespace web {

namespace {

// The picture's pixels with an opaque alpha byte after each.
void copy_as_rgba(const raster::Image& image, Rgba& into) {
  const std::size_t count = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
  into.resize(count * 4);
  const raster::Rgb* from = image.data();
  std::uint8_t* to = into.data();
  for (std::size_t i = 0; i < count; ++i, to += 4) {
    to[0] = from[i].r;
    to[1] = from[i].g;
    to[2] = from[i].b;
    to[3] = 0xFF;
  }
}

}  // namespace

void Frame::draw(const console::Console& screen) {
  raster::render_screen(screen, console::BlinkPhase::kVisible, image_);
  copy_as_rgba(image_, visible_);
  blinks_ = console::has_blinking(screen);
  if (blinks_) {
    raster::render_screen(screen, console::BlinkPhase::kHidden, image_);
    copy_as_rgba(image_, hidden_);
  } else {
    hidden_.clear();
  }
  border_ = raster::palette_colour(screen.border_colour());
}

}  // namespace web
