// Blinking: how long each phase lasts, which phase a moment is in, when the
// next one starts, and whether a screen shows anything that blinks. Every
// display and recording asks here.
#pragma once

#include <chrono>
#include <optional>

#include "console/screen.h"

namespace console {

// Blinking cells show their glyph in the visible phase and only their
// background in the hidden one; a shown cursor blinks in the same phases.
enum class BlinkPhase { kVisible, kHidden };

// How long one phase lasts: 16 frames at 70 frames a second. A blink cycle
// is two phases, visible first.
inline constexpr std::chrono::microseconds kBlinkPhaseLength{16'000'000 / 70};

// The phase at a time since the display started.
constexpr BlinkPhase blink_phase_at(std::chrono::microseconds since_start) {
  return (since_start / kBlinkPhaseLength) % 2 == 0 ? BlinkPhase::kVisible : BlinkPhase::kHidden;
}

// The time since the start at which the phase after the one at since_start
// begins.
constexpr std::chrono::microseconds next_blink_edge(std::chrono::microseconds since_start) {
  return kBlinkPhaseLength * (since_start / kBlinkPhaseLength + 1);
}

// Whether a cell with this attribute shows its glyph in a phase: a cell
// that blinks shows only its background in the hidden phase (a blank in
// the background colour, not blinking); every other cell always shows.
constexpr bool glyph_shown(std::uint8_t attribute, BlinkPhase phase) {
  return !blinks(attribute) || phase == BlinkPhase::kVisible;
}

// Whether a cell looks different in the two phases: it blinks and shows a
// glyph (not a blank: 0, 32 or 255) in a foreground other than its
// background.
bool blinks_visibly(const Cell& cell);

// Whether the screen looks different in the two phases: a cell that blinks
// visibly, or the cursor shown on the screen.
bool has_blinking(const Console& screen);

// What a display shows of a screen at a time since its start, and until
// when: the phase then and the next edge, for a screen that blinks (and a
// display that blinks by phase); the visible phase for ever otherwise.
struct BlinkStep {
  BlinkPhase phase = BlinkPhase::kVisible;
  std::optional<std::chrono::microseconds> until;  // none: no change comes by itself
};
BlinkStep blink_step(const Console& screen, std::chrono::microseconds since_start, bool blinks_by_phase = true);

}  // namespace console
