// The raster's one drawing rule, into 32-bit pixels of any layout: a cell's
// sixteen pixel rows as nine-bit masks (the glyph, its ninth column, the
// blink phase and the cursor decided once), written in the cell's two
// colours and enlarged by a whole number in the same pass. A display
// draws only the cells that changed; render_screen draws them all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/blink.h"
#include "console/screen.h"
#include "raster/font.h"

namespace raster {

using console::BlinkPhase;

// A pixel row of a cell: bit 8 is its leftmost pixel, bit 0 the ninth
// column; a set bit shows the foreground.
using CellRow = std::uint16_t;

// Every glyph's rows as CellRow masks, the ninth column already filled in
// for the line-drawing codes.
class GlyphRows {
 public:
  explicit GlyphRows(const Glyphs& font);
  CellRow row(std::uint8_t glyph, int y) const { return rows_[glyph][static_cast<std::size_t>(y)]; }
  const std::array<CellRow, 16>& rows(std::uint8_t glyph) const { return rows_[glyph]; }

 private:
  std::array<std::array<CellRow, 16>, 256> rows_{};
};

// The rows of the built-in font, made once.
const GlyphRows& builtin_glyph_rows();

// Each colour code as a pixel of the target's own layout.
using PixelColours = std::array<std::uint32_t, 16>;
// The palette as 0xAARRGGBB pixels with the alpha byte given.
PixelColours packed_colours(std::uint8_t alpha = 0);
// The palette as pixels whose four bytes in memory are red, green, blue and
// an opaque alpha, whatever the processor's byte order: a canvas's layout.
PixelColours rgba_colours();

// Where the picture is drawn: 32-bit pixels, the picture's top-left pixel
// at `origin`, `pitch` pixels from one row to the next, every picture pixel
// a scale x scale block. The whole enlarged picture must lie in the pixels.
struct PixelTarget {
  std::uint32_t* origin = nullptr;
  std::ptrdiff_t pitch = 0;
  int scale = 1;
  PixelColours colours{};
};

// Draws the cells of a row from first to last column (1-based, inclusive)
// in the blink phase, with the cursor on them where the console shows it.
void draw_cells(const console::Console& screen, BlinkPhase blink, int row, int first_column, int last_column,
                const PixelTarget& into, const GlyphRows& glyphs = builtin_glyph_rows());
// Draws the border: the frame around the text area, in the border colour.
void draw_border(const console::Console& screen, const PixelTarget& into);
// Draws the whole picture: the border and every cell.
void draw_screen(const console::Console& screen, BlinkPhase blink, const PixelTarget& into,
                 const GlyphRows& glyphs = builtin_glyph_rows());

}  // namespace raster
