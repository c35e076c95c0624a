/*
 * Tells whether a screen changes between blink phases, and gives blink_step the phase now and the
 * next edge, or the visible phase with no end.
 */
#include "console/blink.h"

#include <algorithm>

namespace console {

bool blinks_visibly(const Cell& cell) {
  return blinks(cell.attribute) && !is_blank_glyph(cell.glyph) &&
         foreground_of(cell.attribute) != background_of(cell.attribute);
}

bool has_blinking(const Console& screen) {
  return screen.cursor_shown() || std::any_of(screen.cells().begin(), screen.cells().end(), blinks_visibly);
}

BlinkStep blink_step(const Console& screen, std::chrono::microseconds since_start, bool blinks_by_phase) {
  if (!blinks_by_phase || !has_blinking(screen)) return {};
  // At 300000 us, 300000 / 228571 is 1, so the phase is hidden until 457142 us.
  return {blink_phase_at(since_start), next_blink_edge(since_start)};
}

}  // namespace console
