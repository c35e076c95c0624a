// What the page shows of the console at a key wait: the picture in both
// blink phases, ready for a canvas, the border colour and the screen's text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"
#include "raster/palette.h"
#include "raster/raster.h"

namespace web {

// RGBA pixels, row by row, each the 4 bytes of a canvas's ImageData layout.
using Rgba = std::vector<std::uint32_t>;

class Frame {
 public:
  // Draws the screen. The hidden phase is drawn only when it differs from
  // the visible one (blinking cells, or a cursor shown).
  void draw(const console::Console& screen);

  const Rgba& visible() const { return visible_; }
  const Rgba& hidden() const { return hidden_; }
  bool blinks() const { return blinks_; }
  raster::Rgb border() const { return border_; }

 private:
  Rgba visible_;
  Rgba hidden_;  // empty unless blinks_
  bool blinks_ = false;
  raster::Rgb border_{};
};

}  // namespace web
