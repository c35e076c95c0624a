/*
 * Keeps the 80 × 25 grid of glyph and attribute cells, together with the current attribute, border
 * colour, cursor, cursor visibility and a pending-scroll flag, and changes them through the
 * console operations. set_color and locate check each given argument with in_range and raise an
 * illegal function call for a value out of range. clear_screen, scroll and take_over drop the
 * pending scroll that text output sets after it writes the last cell of row 24 or 25. take_over
 * resets the colours and clamps the cursor onto the screen.
 */
#include "console/screen.h"

#include <algorithm>

#include "console/errors.h"
#include "console/text_output.h"

namespace console {

namespace {

// Range checks compare as unsigned 16-bit numbers, so negatives fail too.
bool in_range(std::int16_t value, unsigned low, unsigned high) {
  const auto u = static_cast<std::uint16_t>(value);
  return u >= low && u <= high;
}

}  // namespace

Console::Console() { cells_.fill(Cell{' ', kDefaultAttribute}); }

void Console::set_color(Arg fg, Arg bg, Arg border) {
  if (fg) {
    if (!in_range(*fg, 0, 31)) raise_error(code::kIllegalFunctionCall);
    // 16-31: colour n - 16 with the blink bit. The old blink bit is not kept.
    const int f = static_cast<std::uint16_t>(*fg);
    const std::uint8_t blink = f >= 16 ? kBlinkBit : 0;
    // Colour 20 on attribute 0x17 gives (0x17 & 0x70) | 0x80 | 4 = 0x94, which keeps background 1
    // and sets blink with foreground 4.
    current_attribute_ = static_cast<std::uint8_t>((current_attribute_ & 0x70) | blink | (f & 0x0F));
  }
  if (bg) {
    if (!in_range(*bg, 0, 15)) raise_error(code::kIllegalFunctionCall);
    // Only colours 0-7 can be backgrounds: 8-15 fold onto them.
    const int b = static_cast<std::uint16_t>(*bg) & 0x07;
    // The mask 0x8F keeps the blink bit and the foreground, so colour 9 sets bits 4-6 to 1.
    current_attribute_ = static_cast<std::uint8_t>((current_attribute_ & 0x8F) | (b << 4));
  }
  if (border) {
    if (!in_range(*border, 0, 15)) raise_error(code::kIllegalFunctionCall);
    border_colour_ = static_cast<std::uint16_t>(*border);
  }
}

void Console::clear_screen() {
  cells_.fill(Cell{' ', current_attribute_});
  cursor_ = Position{1, 1};
  scroll_pending_ = false;
}

void Console::locate(Arg row, Arg column, std::int16_t cursor_flag) {
  // Both parts are checked before either is stored, so a bad column leaves the row as it was.
  if (row && !in_range(*row, 1, kRows)) raise_error(code::kIllegalFunctionCall);
  if (column && !in_range(*column, 1, kColumns)) raise_error(code::kIllegalFunctionCall);
  if (row) cursor_.row = *row;
  if (column) {
    cursor_.column = *column;
    // A row given alone leaves a pending scroll in place.
    scroll_pending_ = false;
  }
  // The flag is applied even when neither row nor column is given.
  cursor_visible_ = cursor_flag != 0;
}

void Console::scroll() {
  // Copies cells 80-1919 (rows 2-24) down to 0-1839. Cells 1920-1999 (row 25) are not touched.
  std::copy(cells_.begin() + kColumns, cells_.begin() + kScrollRegionRows * kColumns, cells_.begin());
  std::fill(cells_.begin() + (kScrollRegionRows - 1) * kColumns, cells_.begin() + kScrollRegionRows * kColumns,
            Cell{' ', current_attribute_});
  cursor_ = Position{kScrollRegionRows, 1};
  scroll_pending_ = false;
}

void take_over(Console& console, Position display_cursor) {
  console.set_current_attribute(kDefaultAttribute);
  console.set_border_colour(0);
  console.set_cursor_visible(false);
  console.set_scroll_pending(false);
  // Row 0 becomes 1, and column 99 becomes 80.
  display_cursor.row = std::clamp(display_cursor.row, 1, kRows);
  display_cursor.column = std::clamp(display_cursor.column, 1, kColumns);
  console.set_cursor(display_cursor);
  // From row 25, new_line goes to row 26, which is past 24, so it scrolls and leaves the cursor at
  // 24, 1.
  if (display_cursor.row == kRows) new_line(console);
}

}  // namespace console
