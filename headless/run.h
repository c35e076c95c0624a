// Runs the program's script without a terminal, with keys from a list and
// the clock fixed, and keeps the screen as it stood at chosen key waits and
// at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/runtime.h"
#include "console/screen.h"

namespace headless {

using Script = std::function<void(console::Runtime&)>;

// How the run came to its end.
enum class Ending {
  kKeysRanOut,     // a wait found no key left in the list
  kProgramEnd,     // Runtime::end_program
  kRuntimeError,   // a RuntimeError, reported on the screen
  kHandOver,       // the hand-over to the next module
};

struct WaitScreen {
  int wait;  // 1-based: 1 is the first key wait of the run
  console::Console screen;
};

struct RunResult {
  std::vector<WaitScreen> waits;  // the waits asked for that were reached, in order
  int waits_reached = 0;          // how many key waits the run came to
  console::Console end_screen;    // as the program leaves it (see run_headless)
  Ending ending = Ending::kKeysRanOut;
  int error_code = 0;             // for kRuntimeError
  std::string hand_over_path;     // for kHandOver
};

struct RunSettings {
  // The codes as the program reads them: Caps Lock is not applied again.
  std::vector<std::uint8_t> keys;
  std::uint32_t ticks = 786520;  // the time of day the clock reads, fixed
  // Which waits to keep; none when empty.
  std::function<bool(int wait)> keep_wait;
  // Module files that exist for the hand-over; by default none, so the
  // hand-over fails with error 53 as it does without the game's file.
  std::vector<std::string> present_files;
};

// Runs the script once. The end screen is the screen when the program ends
// or hands over, as the display then shows it: after end_program or a
// run-time error the display's border is restored to black, and an error
// is reported on the screen; when the keys run out it is the screen at the
// wait that found none.
RunResult run_headless(const Script& script, const RunSettings& settings);

// The keyboard's translation of letters for the lock state in force, which
// a key list given as the program reads it must undo before it is typed:
// with Caps Lock on, the letters change case.
std::uint8_t key_as_typed(std::uint8_t key_as_read, bool caps_lock);

}  // namespace headless
