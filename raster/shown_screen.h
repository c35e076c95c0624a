// What a picture in 32-bit pixels shows, kept so that the next screen
// draws only the cells that look different: those whose glyph or colours
// changed, the blinking ones when the phase changed, and the cells the
// cursor leaves and comes to. A new border colour draws everything.
#pragma once

#include <optional>

#include "console/blink.h"
#include "console/screen.h"
#include "raster/pixels.h"

namespace raster {

// A part of the picture in its own pixels (not enlarged), 0-based.
struct PictureArea {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PictureArea&, const PictureArea&) = default;
};

class ShownScreen {
 public:
  // Draws into the target what differs from what it shows (all of it the
  // first time and after forget) and returns the part of the picture
  // drawn: none when nothing looks different.
  std::optional<PictureArea> show(const console::Console& screen, BlinkPhase blink, const PixelTarget& into,
                                  const GlyphRows& glyphs = builtin_glyph_rows());
  // The target's pixels are lost or moved: the next show draws them all.
  void forget() { shown_.reset(); }

 private:
  struct Content {
    console::Cells cells{};
    int border = 0;
    console::Position cursor{0, 0};  // where the cursor is drawn; {0, 0}: nowhere
    BlinkPhase blink = BlinkPhase::kVisible;
  };
  std::optional<Content> shown_;  // none: the target's pixels are unknown
};

}  // namespace raster
