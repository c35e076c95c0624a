// Pictures of the console's screen: pixels drawn with a bitmap font, plain
// UTF-8 text, and a 24-bit colour stream for a terminal.
#pragma once

#include <array>
#include <string>

#include "console/screen.h"
#include "tools/png_writer.h"
#include "tools/psf_font.h"

namespace tools {

// The standard 16-colour text palette.
inline constexpr std::array<Rgb, 16> kPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// Blinking cells are shown in one phase of their blink: with the glyph, or
// as plain background.
enum class BlinkPhase { kVisible, kHidden };

// A character cell is 9 x 16 pixels: the font's 8 columns and a ninth that
// repeats the eighth for the line-drawing codes 192-223 (so that their lines
// join up) and is background for all others.
inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;
// The border colour shows in a frame this wide around the text area.
inline constexpr int kBorderPixels = 16;
inline constexpr int kImageWidth = 2 * kBorderPixels + console::kColumns * kCellWidth;
inline constexpr int kImageHeight = 2 * kBorderPixels + console::kRows * kCellHeight;

// The top-left pixel of a cell (1-based row and column) in the picture.
inline constexpr int cell_x(int column) { return kBorderPixels + (column - 1) * kCellWidth; }
inline constexpr int cell_y(int row) { return kBorderPixels + (row - 1) * kCellHeight; }

// Draws the whole screen and its border.
Image render_screen(const console::Console& screen, const PsfFont& font, BlinkPhase blink);

// 25 lines of 80 characters in UTF-8, each ended by a newline.
std::string screen_text(const console::Console& screen);

// The screen in 24-bit SGR colours for a terminal: each row ends in a reset
// and a newline. Blinking cells carry SGR 5 in the visible phase and are
// blanks in the hidden one.
std::string screen_ansi(const console::Console& screen, BlinkPhase blink);

}  // namespace tools
