/*
 * Checks the blink clock and which screens blink. Phases alternate from visible at zero, each
 * kBlinkPhaseLength long, and next_blink_edge gives the start of the following phase. blink_step
 * combines the phase and edge with whether anything on the screen blinks.
 */
#include "console/blink.h"

#include <gtest/gtest.h>

#include <chrono>

namespace console {
namespace {

using std::chrono::microseconds;

TEST(Blink, PhasesOfSixteenFramesAtSeventyFramesASecondVisibleFirst) {
  // Sixteen frames at seventy a second: 16 / 70 s is 228571.4 microseconds, kept as whole
  // microseconds.
  EXPECT_EQ(kBlinkPhaseLength.count(), 228571);
  EXPECT_EQ(blink_phase_at(microseconds{0}), BlinkPhase::kVisible);
  EXPECT_EQ(blink_phase_at(kBlinkPhaseLength - microseconds{1}), BlinkPhase::kVisible);
  EXPECT_EQ(blink_phase_at(kBlinkPhaseLength), BlinkPhase::kHidden);
  EXPECT_EQ(blink_phase_at(2 * kBlinkPhaseLength), BlinkPhase::kVisible);
}

TEST(Blink, NextEdgeIsTheStartOfTheFollowingPhase) {
  EXPECT_EQ(next_blink_edge(microseconds{0}), kBlinkPhaseLength);
  EXPECT_EQ(next_blink_edge(kBlinkPhaseLength - microseconds{1}), kBlinkPhaseLength);
  EXPECT_EQ(next_blink_edge(kBlinkPhaseLength), 2 * kBlinkPhaseLength);
  // An edge always changes the phase, here traced from 5 microseconds in.
  EXPECT_NE(blink_phase_at(next_blink_edge(microseconds{5})), blink_phase_at(microseconds{5}));
}

TEST(Blink, OnlyWhatLooksDifferentInTheHiddenPhaseCounts) {
  struct Case {
    const char* what;
    Cell cell;
    bool blinks;
  };
  // Only a cell that would look different when hidden counts: a blank glyph, or the case with
  // foreground as background, blinks invisibly and does not count.
  const Case cases[] = {
      {"blinking letter", {'D', 0x9E}, true},
      {"steady letter", {'D', 0x1E}, false},
      {"blinking space", {' ', 0x9E}, false},
      {"blinking code 0", {0, 0x9E}, false},
      {"blinking code 255", {255, 0x9E}, false},
      {"blinking letter, foreground as background", {'D', 0x91}, false},
      {"blinking shade", {176, 0x8F}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(blinks_visibly(c.cell), c.blinks) << c.what;
    Console screen;
    // One such cell on an otherwise blank screen decides has_blinking.
    screen.at(12, 40) = c.cell;
    EXPECT_EQ(has_blinking(screen), c.blinks) << c.what;
  }
}

TEST(Blink, AShownCursorBlinks) {
  Console screen;
  EXPECT_FALSE(has_blinking(screen));
  screen.set_cursor_visible(true);
  EXPECT_TRUE(has_blinking(screen));
}

TEST(Blink, AStepShowsThePhaseUntilTheNextEdgeOnlyWhereSomethingBlinks) {
  Console screen;
  // Ten microseconds into the second phase, which is the hidden one.
  const microseconds now = kBlinkPhaseLength + microseconds{10};
  EXPECT_EQ(blink_step(screen, now).phase, BlinkPhase::kVisible);
  // A screen with nothing blinking needs no wake-up, so there is no until.
  EXPECT_FALSE(blink_step(screen, now).until.has_value());

  screen.at(1, 1) = Cell{'A', 0x9E};
  const BlinkStep step = blink_step(screen, now);
  EXPECT_EQ(step.phase, BlinkPhase::kHidden);
  // The step holds until the third phase starts, at twice the phase length.
  EXPECT_EQ(step.until, 2 * kBlinkPhaseLength);
  // A display that blinks by itself, or not at all, is shown it steady.
  EXPECT_EQ(blink_step(screen, now, false).phase, BlinkPhase::kVisible);
  EXPECT_FALSE(blink_step(screen, now, false).until.has_value());
}

}  // namespace
}  // namespace console
