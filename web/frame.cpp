#include "web/frame.h"

#include "console/cp437.h"

namespace web {

namespace {

bool shows_blink(const console::Console& screen) {
  if (screen.cursor_visible()) return true;
  for (const console::Cell& cell : screen.cells()) {
    if (console::blinks(cell.attribute)) return true;
  }
  return false;
}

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
  raster::render_screen(screen, raster::BlinkPhase::kVisible, image_);
  copy_as_rgba(image_, visible_);
  blinks_ = shows_blink(screen);
  if (blinks_) {
    raster::render_screen(screen, raster::BlinkPhase::kHidden, image_);
    copy_as_rgba(image_, hidden_);
  } else {
    hidden_.clear();
  }
  border_ = raster::palette_colour(screen.border_colour());
}

std::string screen_text(const console::Console& screen) {
  std::string text;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      text += console::utf8_of_glyph(screen.at(row, column).glyph);
    }
    text += '\n';
  }
  return text;
}

}  // namespace web
