/*
 * Draws the text screen into 32-bit pixels through a PixelTarget. Each cell becomes a CellLook:
 * sixteen nine-bit row masks taken from GlyphRows, blanked for the hidden blink phase and overlaid
 * by the cursor, plus two colours. put_rows then writes a run of cells one pixel row at a time,
 * repeating each pixel and each row `scale` times. Each pixel is background ^ (difference & lit),
 * so a lit bit gives the foreground and an unlit one the background.
 */
#include "raster/pixels.h"

#include <algorithm>
#include <cstring>

#include "raster/palette.h"
#include "raster/raster.h"

namespace raster {

namespace {

// Line-drawing codes whose ninth pixel column repeats the eighth.
bool extends_right(int glyph) { return glyph >= 192 && glyph <= 223; }

// The cursor: an underline in the cell's foreground on the cell's last two
// pixel rows but one, as the text mode's default cursor shape.
constexpr int kCursorFirstRow = 13;
constexpr int kCursorLastRow = 14;
// All nine bits set, so the cursor rows show the foreground across the whole cell.
constexpr CellRow kWholeRow = 0x1FF;

// What one cell shows in a phase: its rows and its two colours as pixels.
struct CellLook {
  std::array<CellRow, kCellHeight> rows;
  std::uint32_t background;
  // XORing this into the background where a pixel is lit yields the foreground.
  std::uint32_t difference;  // foreground ^ background
};

// Four pixels at once (a vector where the processor has them, the same
// code in four steps where not).
using Four = std::uint32_t __attribute__((vector_size(16)));

// The eight pixels of a glyph row's byte as masks: all ones where lit.
struct LitMasks {
  // Indexed by a glyph row's byte; the first Four holds pixels 0-3 and the second pixels 4-7.
  std::array<std::array<Four, 2>, 256> masks{};
  LitMasks() {
    for (std::size_t bits = 0; bits < 256; ++bits) {
      for (std::size_t x = 0; x < 8; ++x) masks[bits][x / 4][x % 4] = ((bits >> (7 - x)) & 1u) != 0 ? ~0u : 0u;
    }
  }
};

const LitMasks& lit_masks() {
  // Built on first use and shared by every draw.
  static const LitMasks masks;
  return masks;
}

// Writes one pixel row of a cell, each of its nine pixels `scale` times.
template <int kScale>
std::uint32_t* put_row(std::uint32_t* out, const LitMasks& lit, CellRow mask, std::uint32_t background,
                       std::uint32_t difference, int scale) {
  const int times = kScale != 0 ? kScale : scale;
  // Shifting right drops the ninth-column bit, leaving the glyph's eight bits as the table index.
  const auto& masks = lit.masks[static_cast<std::size_t>(mask >> 1)];
  const Four backgrounds = Four{} + background;
  const Four differences = Four{} + difference;
  const Four left = backgrounds ^ (differences & masks[0]);
  const Four right = backgrounds ^ (differences & masks[1]);
  // 0u - 1 is all ones, so the ninth pixel is the foreground only when bit 0 is set.
  const std::uint32_t ninth = background ^ (difference & (0u - (mask & 1u)));
  // At scale 1, the nine pixels go straight out with no per-pixel loop.
  if (times == 1) {
    std::memcpy(out, &left, sizeof left);
    std::memcpy(out + 4, &right, sizeof right);
    out[8] = ninth;
    return out + kCellWidth;
  }
  std::uint32_t pixels[kCellWidth];
  std::memcpy(pixels, &left, sizeof left);
  std::memcpy(pixels + 4, &right, sizeof right);
  pixels[8] = ninth;
  // Each of the nine pixels is repeated `times` times across, so a cell is 9 * times pixels wide.
  for (int x = 0; x < kCellWidth; ++x) {
    for (int i = 0; i < times; ++i) *out++ = pixels[x];
  }
  return out;
}

// kScale 1 is a specialisation for scale 1; kScale 0 takes the scale at run time.
template <int kScale>
void put_rows(const CellLook* looks, int count, std::uint32_t* line, std::ptrdiff_t pitch, int scale) {
  // The byte width of the enlarged run, count * 9 * scale pixels, which is copied to the repeated
  // rows.
  const auto span = static_cast<std::size_t>(count) * kCellWidth * static_cast<std::size_t>(scale) * sizeof(std::uint32_t);
  const LitMasks& lit = lit_masks();
  for (int y = 0; y < kCellHeight; ++y) {
    std::uint32_t* out = line;
    for (int i = 0; i < count; ++i) {
      const CellLook& look = looks[i];
      out = put_row<kScale>(out, lit, look.rows[static_cast<std::size_t>(y)], look.background, look.difference,
                            scale);
    }
    // The other rows of the enlarged pixels repeat the first.
    for (int i = 1; i < scale; ++i) std::memcpy(line + i * pitch, line, span);
    // Steps past the scale rows just filled to the next glyph row.
    line += scale * pitch;
  }
}

// Takes picture coordinates and fills the scale-times-larger block of target pixels.
void fill(const PixelTarget& into, int x, int y, int width, int height, std::uint32_t pixel) {
  const int s = into.scale;
  for (int row = y * s; row < (y + height) * s; ++row) {
    std::fill_n(into.origin + row * into.pitch + x * s, width * s, pixel);
  }
}

}  // namespace

GlyphRows::GlyphRows(const Glyphs& font) {
  for (int glyph = 0; glyph < 256; ++glyph) {
    for (int y = 0; y < kGlyphHeight; ++y) {
      const std::uint8_t bits = font[static_cast<std::size_t>(glyph)][static_cast<std::size_t>(y)];
      // For example, glyph 196 with row bits 0xFF becomes 0x1FF, while a glyph outside 192-223
      // with the same byte becomes 0x1FE.
      const CellRow ninth = extends_right(glyph) ? (bits & 1u) : 0u;
      rows_[static_cast<std::size_t>(glyph)][static_cast<std::size_t>(y)] = static_cast<CellRow>(bits << 1 | ninth);
    }
  }
}

const GlyphRows& builtin_glyph_rows() {
  static const GlyphRows rows(kFont);
  return rows;
}

// For example, code 4, {0xAA, 0, 0}, with alpha 0 becomes 0x00AA0000.
PixelColours packed_colours(std::uint8_t alpha) {
  PixelColours colours{};
  for (int code = 0; code < 16; ++code) {
    const Rgb rgb = palette_colour(code);
    colours[static_cast<std::size_t>(code)] = std::uint32_t{alpha} << 24 | std::uint32_t{rgb.r} << 16 |
                                              std::uint32_t{rgb.g} << 8 | rgb.b;
  }
  return colours;
}

PixelColours rgba_colours() {
  PixelColours colours{};
  for (int code = 0; code < 16; ++code) {
    const Rgb rgb = palette_colour(code);
    const std::uint8_t bytes[4] = {rgb.r, rgb.g, rgb.b, 0xFF};
    // Copying the bytes fixes their order in memory whatever the processor's byte order.
    std::memcpy(&colours[static_cast<std::size_t>(code)], bytes, sizeof bytes);
  }
  return colours;
}

void draw_cells(const console::Console& screen, BlinkPhase blink, int row, int first_column, int last_column,
                const PixelTarget& into, const GlyphRows& glyphs) {
  // Clamps to columns 1 through kColumns; an empty or reversed range draws nothing.
  first_column = std::max(first_column, 1);
  last_column = std::min(last_column, console::kColumns);
  const int count = last_column - first_column + 1;
  if (count <= 0) return;
  const bool visible = blink == BlinkPhase::kVisible;
  const int cursor_column =
      visible && screen.cursor_shown() && screen.cursor().row == row ? screen.cursor().column : 0;
  std::array<CellLook, console::kColumns> looks;
  for (int i = 0; i < count; ++i) {
    const int column = first_column + i;
    const console::Cell& cell = screen.at(row, column);
    CellLook& look = looks[static_cast<std::size_t>(i)];
    if (console::glyph_shown(cell.attribute, blink)) {
      look.rows = glyphs.rows(cell.glyph);
    } else {
      look.rows = {};
    }
    if (column == cursor_column) {
      // The cursor rows are lit even when the glyph is hidden by the blink phase.
      for (int y = kCursorFirstRow; y <= kCursorLastRow; ++y) look.rows[static_cast<std::size_t>(y)] = kWholeRow;
    }
    const std::uint32_t foreground = into.colours[static_cast<std::size_t>(console::foreground_of(cell.attribute))];
    look.background = into.colours[static_cast<std::size_t>(console::background_of(cell.attribute))];
    look.difference = foreground ^ look.background;
  }
  const int s = into.scale;
  // Cell pixel coordinates are multiplied by scale to land in target pixels.
  std::uint32_t* line = into.origin + cell_y(row) * s * into.pitch + cell_x(first_column) * s;
  switch (s) {
    case 1: put_rows<1>(looks.data(), count, line, into.pitch, s); break;
    default: put_rows<0>(looks.data(), count, line, into.pitch, s); break;
  }
}

// Top and bottom strips span the full width; the side strips fill only the height between them, so
// no pixel is filled twice.
void draw_border(const console::Console& screen, const PixelTarget& into) {
  const std::uint32_t border = into.colours[static_cast<std::size_t>(screen.border_colour() & 0x0F)];
  fill(into, 0, 0, kImageWidth, kBorderPixels, border);
  fill(into, 0, kImageHeight - kBorderPixels, kImageWidth, kBorderPixels, border);
  fill(into, 0, kBorderPixels, kBorderPixels, kImageHeight - 2 * kBorderPixels, border);
  fill(into, kImageWidth - kBorderPixels, kBorderPixels, kBorderPixels, kImageHeight - 2 * kBorderPixels, border);
}

void draw_screen(const console::Console& screen, BlinkPhase blink, const PixelTarget& into, const GlyphRows& glyphs) {
  draw_border(screen, into);
  for (int row = 1; row <= console::kRows; ++row) draw_cells(screen, blink, row, 1, console::kColumns, into, glyphs);
}

}  // namespace raster
