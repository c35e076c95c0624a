#include "console/blink.h"

#include <algorithm>

namespace console {

bool blinks_visibly(const Cell& cell) {
  const bool blank = cell.glyph == 0 || cell.glyph == ' ' || cell.glyph == 255;
  return blinks(cell.attribute) && !blank && foreground_of(cell.attribute) != background_of(cell.attribute);
}

bool has_blinking(const Console& screen) {
  const Position cursor = screen.cursor();
  const bool cursor_shown = screen.cursor_visible() && cursor.row >= 1 && cursor.row <= kRows &&
                            cursor.column >= 1 && cursor.column <= kColumns;
  return cursor_shown || std::any_of(screen.cells().begin(), screen.cells().end(), blinks_visibly);
}

BlinkStep blink_step(const Console& screen, std::chrono::microseconds since_start, bool blinks_by_phase) {
  if (!blinks_by_phase || !has_blinking(screen)) return {};
  return {blink_phase_at(since_start), next_blink_edge(since_start)};
}

}  // namespace console
