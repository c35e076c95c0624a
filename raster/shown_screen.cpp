/*
 * Compares the screen with the kept Content row by row, redraws each run of changed cells with
 * draw_cells, and then stores the new cells, cursor and phase. It returns the union of the rows
 * and columns drawn as one rectangle in unscaled picture pixels.
 */
#include "raster/shown_screen.h"

#include <algorithm>
#include <array>

#include "raster/raster.h"

namespace raster {

std::optional<PictureArea> ShownScreen::show(const console::Console& screen, BlinkPhase blink,
                                             const PixelTarget& into, const GlyphRows& glyphs) {
  // The cursor is recorded at {0, 0} when it is hidden or in the invisible phase, so either change
  // counts as a cursor move.
  const console::Position cursor =
      blink == BlinkPhase::kVisible && screen.cursor_shown() ? screen.cursor() : console::Position{0, 0};
  // With no record, or with a new border colour, the whole picture is drawn again.
  if (!shown_ || shown_->border != screen.border_colour()) {
    draw_screen(screen, blink, into, glyphs);
    shown_ = Content{screen.cells(), screen.border_colour(), cursor, blink};
    return PictureArea{0, 0, kImageWidth, kImageHeight};
  }
  Content& before = *shown_;
  const bool phase_changed = before.blink != blink;
  const bool cursor_changed = before.cursor != cursor;
  // These start outside the 1-based range so that the first changed row and column replace them.
  int top = console::kRows + 1, bottom = 0, left = console::kColumns + 1, right = 0;
  for (int row = 1; row <= console::kRows; ++row) {
    const auto offset = static_cast<std::size_t>((row - 1) * console::kColumns);
    const console::Cell* old_cells = before.cells.data() + offset;
    const console::Cell* new_cells = screen.cells().data() + offset;
    std::array<bool, console::kColumns> changed{};
    bool any = false;
    for (std::size_t i = 0; i < console::kColumns; ++i) {
      changed[i] = old_cells[i] != new_cells[i] ||
                   (phase_changed && (console::blinks_visibly(old_cells[i]) || console::blinks_visibly(new_cells[i])));
      any = any || changed[i];
    }
    if (cursor_changed) {
      // Both the old and the new cursor cells are redrawn; {0, 0} has row 0, which never matches.
      for (const console::Position& at : {before.cursor, cursor}) {
        if (at.row == row) changed[static_cast<std::size_t>(at.column - 1)] = any = true;
      }
    }
    if (!any) continue;
    top = std::min(top, row);
    bottom = row;
    // Each run of changed cells in one pass.
    for (int column = 1; column <= console::kColumns;) {
      if (!changed[static_cast<std::size_t>(column - 1)]) {
        ++column;
        continue;
      }
      const int first = column;
      while (column <= console::kColumns && changed[static_cast<std::size_t>(column - 1)]) ++column;
      draw_cells(screen, blink, row, first, column - 1, into, glyphs);
      left = std::min(left, first);
      right = std::max(right, column - 1);
    }
  }
  before.cells = screen.cells();
  before.cursor = cursor;
  before.blink = blink;
  // If bottom is still 0, no row changed.
  if (bottom == 0) return std::nullopt;
  // For example, rows 2-3 and columns 5-7 give x 16 + 4 * 9 = 52, y 32, width 27 and height 32.
  return PictureArea{cell_x(left), cell_y(top), (right - left + 1) * kCellWidth, (bottom - top + 1) * kCellHeight};
}

}  // namespace raster
