// The screen as the display hardware showed it: every cell 9 x 16 pixels,
// a border all round in the border colour, blinking cells in their phase.
#pragma once

#include "console/blink.h"
#include "console/screen.h"
#include "raster/font.h"
#include "raster/image.h"

namespace raster {

using console::BlinkPhase;

// A cell is 9 x 16 pixels: the font's 8 columns and a ninth that repeats
// the eighth for the line-drawing codes 192-223 (so that their lines join
// up) and is background for all others.
inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;
// The border colour shows in a frame this wide around the text area.
inline constexpr int kBorderPixels = 16;
inline constexpr int kImageWidth = 2 * kBorderPixels + console::kColumns * kCellWidth;  // 752
inline constexpr int kImageHeight = 2 * kBorderPixels + console::kRows * kCellHeight;   // 432

// The top-left pixel of a cell (1-based row and column) in the picture.
inline constexpr int cell_x(int column) { return kBorderPixels + (column - 1) * kCellWidth; }
inline constexpr int cell_y(int row) { return kBorderPixels + (row - 1) * kCellHeight; }

// Draws the whole screen and its border into a picture of kImageWidth x
// kImageHeight. The cursor is drawn only while the console shows it.
// Another 8 x 16 font may be given in place of the built-in one.
void render_screen(const console::Console& screen, BlinkPhase blink, Image& into, const Glyphs& font = kFont);
Image render_screen(const console::Console& screen, BlinkPhase blink, const Glyphs& font = kFont);

}  // namespace raster
