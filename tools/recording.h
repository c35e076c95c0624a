// Moving pictures of a scripted run: an animated GIF of the display as the
// raster draws it, and an asciicast of the bytes the terminal program sends,
// both with the run's timing: every screen stays for the pause before the
// next key, and blinking text changes phase every 16/70 s in between.
#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/screen.h"
#include "headless/run.h"
#include "raster/font.h"

namespace tools {

using std::chrono::microseconds;

// One screen of the run and when it comes up.
struct TimedScreen {
  microseconds at{0};
  console::Console screen;
};

struct Timeline {
  std::vector<TimedScreen> screens;  // in order; the first at 0
  microseconds length{0};            // the whole recording: every screen stays for the pause
  // How the run ended. Unless the keys ran out, the last screen is the one
  // the program left: at end_program or an error report the terminal program
  // gives the terminal back then, at the hand-over the next module has it.
  headless::Ending ending = headless::Ending::kInputEnded;
};

// The screens of a run whose waits were all kept: each wait's screen, then
// the end screen when the program ended or handed over (when the keys ran
// out, the end is the last wait's screen already), one pause apart.
Timeline make_timeline(const headless::RunResult& run, microseconds pause);

// The times after `after` and before `until` at which the picture changes
// on a screen that blinks: the edges of the blink phases, counted from the
// start.
std::vector<microseconds> blink_edges(microseconds after, microseconds until);

class GifError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bytes of an animated GIF: one global palette of the 16 colours, the
// first frame whole and every later one only the rectangle that changed,
// each frame's delay in hundredths of a second rounded so that the delays
// add up to the length. Loops forever.
//
// progress, when given, is told the recording's time drawn so far, from 0
// up to the length, as the frames are made.
using Progress = std::function<void(microseconds drawn)>;
std::string encode_gif(const Timeline& timeline, const raster::Glyphs& font = raster::kFont,
                       const Progress& progress = {});

// An asciicast (version 2) of an 80 x 25 terminal: a header line, then one
// [seconds, "o", text] line per write of the terminal program in 24-bit
// colour: its modes on taking the terminal, a frame at each screen and
// blink edge, and last the bytes the terminal program closes with
// (terminal::closing_bytes): when the program ends, or where the recording
// stops (the keys ran out, or the next module had the terminal).
std::string encode_cast(const Timeline& timeline, const Progress& progress = {});

// A JSON string literal of UTF-8 text.
std::string json_string(std::string_view text);

}  // namespace tools
