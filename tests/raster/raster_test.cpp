// The raster: cells in their glyphs and palette colours, the ninth pixel
// column, the border, the blink phases and the cursor.
#include "raster/raster.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "raster/colour_string.h"
#include "raster/font.h"
#include "raster/palette.h"

namespace raster {
namespace {

// Expected colours written as literal bytes, so the palette is checked against fixed values rather
// than against itself.
constexpr Rgb kBlack{0x00, 0x00, 0x00};
constexpr Rgb kBlue{0x00, 0x00, 0xAA};
constexpr Rgb kRed{0xAA, 0x00, 0x00};
constexpr Rgb kBrown{0xAA, 0x55, 0x00};
constexpr Rgb kLightGrey{0xAA, 0xAA, 0xAA};
constexpr Rgb kDarkGrey{0x55, 0x55, 0x55};
constexpr Rgb kYellow{0xFF, 0xFF, 0x55};
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};

// Formats a colour as three two-digit hex bytes for failure messages; "FF FF FF" needs 9 of the 16
// bytes, terminator included.
std::string describe(const Rgb& c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02X %02X %02X", c.r, c.g, c.b);
  return buffer;
}

// Checks every pixel of one cell against the glyph in fg on bg, including
// the ninth column.
void expect_cell(const Image& image, int row, int column, std::uint8_t glyph, Rgb fg, Rgb bg, bool ninth_repeats) {
  // At most three differing pixels are reported per cell, so one wrong cell cannot flood the
  // output.
  int differing = 0;
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      // Columns 0 to 7 come straight from the font; any later column copies the glyph's column 7
      // when ninth_repeats is set, and is background otherwise.
      const bool lit = x < 8 ? glyph_pixel(kFont, glyph, y, x) : (ninth_repeats && glyph_pixel(kFont, glyph, y, 7));
      const Rgb want = lit ? fg : bg;
      // Rows and columns are 1-based, as put(screen, 25, 80, ...) shows; cell_x and cell_y give
      // the cell's top-left pixel in the image, border included.
      const Rgb got = image.at(cell_x(column) + x, cell_y(row) + y);
      if (got != want && ++differing <= 3) {
        ADD_FAILURE() << "cell " << row << "," << column << " pixel " << x << "," << y << ": " << describe(got)
                      << ", want " << describe(want);
      }
    }
  }
}

// The attribute byte holds the foreground in its low nibble and the background above it, e.g. 0x1F
// is white (15) on blue (1) and 0x71 is blue (1) on light grey (7).
void put(console::Console& screen, int row, int column, std::uint8_t glyph, std::uint8_t attribute) {
  screen.at(row, column) = console::Cell{glyph, attribute};
}

TEST(Palette, TheSixteenColoursOfTheTextScreen) {
  EXPECT_EQ(palette_colour(0), kBlack);
  EXPECT_EQ(palette_colour(1), kBlue);
  EXPECT_EQ(palette_colour(4), kRed);
  EXPECT_EQ(palette_colour(6), kBrown);  // not dark yellow
  EXPECT_EQ(palette_colour(7), kLightGrey);
  EXPECT_EQ(palette_colour(8), kDarkGrey);
  EXPECT_EQ(palette_colour(14), kYellow);
  EXPECT_EQ(palette_colour(15), kWhite);
  // 16 + 4 is 0b10100; keeping only the low four bits leaves 4, red.
  EXPECT_EQ(palette_colour(16 + 4), kRed);  // only the low four bits count
}

// Codes 200, 201, 205 and 223 repeat column 7 into the ninth column, while 178, 186, 187 and 224
// do not, so only codes from 192 to 223 repeat it.
TEST(Raster, CellsInTheirGlyphsAndColoursWithTheNinthColumnForLineCodes) {
  console::Console screen;
  put(screen, 3, 1, 201, 0x1F);   // ╔ white on blue: ninth column repeats
  put(screen, 3, 2, 205, 0x1F);   // ═
  put(screen, 3, 79, 187, 0x1F);  // ╗ (187 is below 192: ninth is background)
  put(screen, 4, 1, 186, 0x1F);   // ║
  put(screen, 8, 1, 200, 0x1F);   // ╚
  put(screen, 2, 40, 178, 0x71);  // ▓ blue on light grey
  put(screen, 9, 40, 178, 0x08);  // ▓ dark grey on black
  put(screen, 25, 80, 223, 0x4E);  // ▀ yellow on red: the last line code
  put(screen, 25, 79, 224, 0x4E);  // α: first code after them
  const Image image = render_screen(screen, BlinkPhase::kVisible);
  ASSERT_EQ(image.width(), 752);
  ASSERT_EQ(image.height(), 432);
  expect_cell(image, 3, 1, 201, kWhite, kBlue, true);
  expect_cell(image, 3, 2, 205, kWhite, kBlue, true);
  expect_cell(image, 3, 79, 187, kWhite, kBlue, false);
  expect_cell(image, 4, 1, 186, kWhite, kBlue, false);
  expect_cell(image, 8, 1, 200, kWhite, kBlue, true);
  expect_cell(image, 2, 40, 178, kBlue, kLightGrey, false);
  expect_cell(image, 9, 40, 178, kDarkGrey, kBlack, false);
  expect_cell(image, 25, 80, 223, kYellow, kRed, true);
  expect_cell(image, 25, 79, 224, kYellow, kRed, false);
  // A cell never written shows a space in light grey on black.
  expect_cell(image, 1, 1, ' ', kLightGrey, kBlack, false);
}

// With every cell at its default grey on black, light red can appear only in the border band of
// kBorderPixels on each side.
TEST(Raster, BorderAllRoundInTheBorderColour) {
  console::Console screen;
  screen.set_border_colour(12);
  const Image image = render_screen(screen, BlinkPhase::kVisible);
  const Rgb light_red = palette_colour(12);
  int wrong = 0;
  for (int y = 0; y < kImageHeight; ++y) {
    for (int x = 0; x < kImageWidth; ++x) {
      const bool in_border = x < kBorderPixels || y < kBorderPixels || x >= kImageWidth - kBorderPixels ||
                             y >= kImageHeight - kBorderPixels;
      // Counts every pixel where being in the border and being light red disagree, so a missing
      // border pixel and a stray light red pixel both fail.
      if (in_border != (image.at(x, y) == light_red)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// 0xCE sets bit 7 for blinking, red (4) in bits 4 to 6 and yellow (14) below; 0x4F lacks bit 7, so
// that cell stays drawn in both phases.
TEST(Raster, BlinkingCellsShowOnlyTheirBackgroundInTheHiddenPhase) {
  console::Console screen;
  put(screen, 5, 30, 'D', 0xCE);  // blinking yellow on red
  put(screen, 6, 33, 225, 0x4F);  // ß white on red, steady
  const Image visible = render_screen(screen, BlinkPhase::kVisible);
  const Image hidden = render_screen(screen, BlinkPhase::kHidden);
  expect_cell(visible, 5, 30, 'D', kYellow, kRed, false);
  // In the hidden phase the blinking cell is expected as background alone, i.e. a space in red on
  // red.
  expect_cell(hidden, 5, 30, ' ', kRed, kRed, false);
  expect_cell(hidden, 6, 33, 225, kWhite, kRed, false);
}

TEST(Raster, CursorOnlyWhileTheConsoleShowsIt) {
  console::Console screen;
  // The cursor is placed but not yet visible, so its cell must still look blank.
  screen.set_cursor({10, 20});
  const Image hidden_cursor = render_screen(screen, BlinkPhase::kVisible);
  expect_cell(hidden_cursor, 10, 20, ' ', kLightGrey, kBlack, false);
  screen.set_cursor_visible(true);
  const Image shown = render_screen(screen, BlinkPhase::kVisible);
  // Once visible, the cursor lights rows 13 and 14 of its cell, across the ninth column (x = 8)
  // too, and leaves row 12 dark.
  EXPECT_EQ(shown.at(cell_x(20), cell_y(10) + 13), kLightGrey);
  EXPECT_EQ(shown.at(cell_x(20) + 8, cell_y(10) + 14), kLightGrey);
  EXPECT_EQ(shown.at(cell_x(20), cell_y(10) + 12), kBlack);
}

}  // namespace
}  // namespace raster

namespace raster {
namespace {

// Colour strings as terminals write them, in every form, and what is not
// one.
TEST(ColourString, ReadsEveryFormScaledToEightBits) {
  // A case pairs an input with its expected colour; std::nullopt means the text must be rejected.
  struct Case {
    const char* text;
    std::optional<Rgb> colour;
  };
  const Rgb brown{0xAA, 0x55, 0x00};
  // One to four hex digits per component are scaled to eight bits; after "#" the digits split into
  // three equal groups, each keeping its top eight bits, e.g. "#aa5500000" gives "aa5", "500",
  // "000", hence AA 50 00.
  const Case cases[] = {
      {"rgb:aa/55/00", brown},
      {"rgb:a/5/0", brown},           // scaled: "a" is 0xaa
      {"rgb:aaaa/5555/0000", brown},  // scaled: "aaaa" is 0xaa
      {"rgb:AA/55/00", brown},
      {"rgba:aa/55/00/ff", brown},
      {"#aa5500", brown},
      {"#a50", Rgb{0xA0, 0x50, 0x00}},  // the most significant bits
      {"#aa5500000", Rgb{0xAA, 0x50, 0x00}},
      {"#aaaa55550000", brown},
      {"", std::nullopt},
      {"rgb:", std::nullopt},
      {"rgb:12/34", std::nullopt},
      {"rgb:1/2/3/4", std::nullopt},
      {"rgb:12345/0/0", std::nullopt},
      {"rgb:/00/00", std::nullopt},
      {"rgb:0g/00/00", std::nullopt},
      {"rgba:00/00/00", std::nullopt},
      {"RGB:00/00/00", std::nullopt},
      {"#12345", std::nullopt},
      {"#1234567890abc", std::nullopt},
      {"aa5500", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_colour_string(c.text), c.colour) << c.text;
}

// Every palette colour must map back to its own code, and colours off the palette go to the
// closest code, e.g. 10 10 10 goes to black, 0.
TEST(ColourString, NearestPaletteColour) {
  for (int code = 0; code < 16; ++code) EXPECT_EQ(nearest_palette_colour(palette_colour(code)), code);
  EXPECT_EQ(nearest_palette_colour(Rgb{0xFF, 0x50, 0xFA}), 13);
  EXPECT_EQ(nearest_palette_colour(Rgb{0x10, 0x10, 0x10}), 0);
}

}  // namespace
}  // namespace raster
