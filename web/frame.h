// What the page shows of the console at a key wait: the picture in both
// blink phases, ready for a canvas, the border colour and the screen's text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/screen.h"
#include "raster/palette.h"
#include "raster/raster.h"

namespace web {

// The whole picture's RGBA pixels, row by row, each the 4 bytes of a
// canvas's ImageData layout. Every pixel is drawn before it is read, so the
// memory is taken as it is: setting each of the 325,000 pixels to zero
// first, one at a time, was a large part of the page's first frame.
using Rgba = std::unique_ptr<std::uint32_t[]>;

class Frame {
 public:
  Frame();

  // Draws the screen. The hidden phase is drawn only when it differs from
  // the visible one (blinking cells, or a cursor shown).
  void draw(const console::Console& screen);

  const std::uint32_t* visible() const { return visible_.get(); }
  const std::uint32_t* hidden() const { return hidden_.get(); }  // drawn only when it blinks
  bool blinks() const { return blinks_; }
  raster::Rgb border() const { return border_; }

 private:
  Rgba visible_;
  Rgba hidden_;
  bool blinks_ = false;
  raster::Rgb border_{};
};

}  // namespace web
