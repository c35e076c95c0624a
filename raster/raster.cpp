#include "raster/raster.h"

namespace raster {

namespace {

// Line-drawing codes whose ninth pixel column repeats the eighth.
bool extends_right(std::uint8_t glyph) { return glyph >= 192 && glyph <= 223; }

// The cursor: an underline in the cell's foreground on the cell's last two
// pixel rows but one, as the text mode's default cursor shape.
constexpr int kCursorFirstRow = 13;
constexpr int kCursorLastRow = 14;

void draw_cell(const console::Cell& cell, int row, int column, BlinkPhase blink, const Glyphs& font, Image& into) {
  const Rgb fg = palette_colour(console::foreground_of(cell.attribute));
  const Rgb bg = palette_colour(console::background_of(cell.attribute));
  const bool glyph_on = console::glyph_shown(cell.attribute, blink);
  const bool wide = extends_right(cell.glyph);
  const int x0 = cell_x(column);
  const int y0 = cell_y(row);
  for (int y = 0; y < kCellHeight; ++y) {
    const std::uint8_t bits = glyph_on ? font[cell.glyph][static_cast<std::size_t>(y)] : 0;
    Rgb* line = &into.at(x0, y0 + y);
    for (int x = 0; x < kGlyphWidth; ++x) line[x] = ((bits >> (7 - x)) & 1) != 0 ? fg : bg;
    line[kGlyphWidth] = (wide && (bits & 1) != 0) ? fg : bg;
  }
}

void draw_cursor(const console::Console& screen, BlinkPhase blink, Image& into) {
  if (blink != BlinkPhase::kVisible || !screen.cursor_shown()) return;
  const console::Position at = screen.cursor();
  const Rgb fg = palette_colour(console::foreground_of(screen.at(at.row, at.column).attribute));
  into.fill_rect(cell_x(at.column), cell_y(at.row) + kCursorFirstRow, kCellWidth, kCursorLastRow - kCursorFirstRow + 1,
                 fg);
}

}  // namespace

void render_screen(const console::Console& screen, BlinkPhase blink, Image& into, const Glyphs& font) {
  const Rgb border = palette_colour(screen.border_colour());
  into.fill_rect(0, 0, kImageWidth, kBorderPixels, border);
  into.fill_rect(0, kImageHeight - kBorderPixels, kImageWidth, kBorderPixels, border);
  into.fill_rect(0, kBorderPixels, kBorderPixels, kImageHeight - 2 * kBorderPixels, border);
  into.fill_rect(kImageWidth - kBorderPixels, kBorderPixels, kBorderPixels, kImageHeight - 2 * kBorderPixels, border);
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      draw_cell(screen.at(row, column), row, column, blink, font, into);
    }
  }
  draw_cursor(screen, blink, into);
}

Image render_screen(const console::Console& screen, BlinkPhase blink, const Glyphs& font) {
  Image image(kImageWidth, kImageHeight);
  render_screen(screen, blink, image, font);
  return image;
}

}  // namespace raster
