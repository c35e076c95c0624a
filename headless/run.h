// Runs the program's script (or one screen of it) without a terminal, with
// keys from a list and the clock fixed, and keeps the screen as it stood at
// chosen key waits and at the end.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/errors.h"
#include "console/keyboard.h"
#include "console/run_program.h"
#include "console/runtime.h"
#include "console/screen.h"
#include "headless/scripted.h"

namespace headless {


using console::Ending;  // kInputEnded: a wait found no key left in the list
using console::KeyForm;

struct WaitScreen {
  int wait;  // 1-based: 1 is the first key wait of the run
  console::Console screen;
};

// What a before-wait callback may see and do at a wait.
class WaitControl {
 public:
  virtual ~WaitControl() = default;
  virtual int wait() const = 0;  // 1-based
  virtual const console::Runtime& runtime() const = 0;
  // The time of day the clock reads from now on.
  virtual void set_ticks(std::uint32_t ticks) = 0;
  // Every key still in the list arrives at this wait, as if typed ahead.
  virtual void type_ahead() = 0;
};

struct RunResult {
  std::vector<WaitScreen> kept_waits;  // the screens of the waits asked for that were reached, in order
  int waits_reached = 0;          // how many key waits the run came to
  console::Console end_screen;    // as the program leaves it (see run_headless)
  console::Console script_screen; // as the script left it, before the display's restore and the report
  Ending ending = Ending::kInputEnded;
  std::optional<console::RuntimeError> error;  // for kRuntimeError
  int error_code = 0;                          // for kRuntimeError
  std::string hand_over_path;                  // for kHandOver
  console::KeyboardFlags keyboard_flags;       // at the end
  std::deque<std::uint8_t> keys_queued;        // read from the list and not yet taken (what a hand-over passes on)

  // The screen kept at that wait, or null when it was not kept.
  const console::Console* at_wait(int wait) const;
};

struct RunSettings {
  std::vector<std::uint8_t> keys;
  KeyForm key_form = KeyForm::kAsRead;
  // All the keys arrive at the first wait, typed ahead, rather than one per
  // wait.
  bool typed_ahead = false;
  std::uint32_t ticks = kNoonTicks;  // the time of day the clock reads, fixed
  // The keyboard's flags before the script starts; the title screen sets
  // them, a screen run alone finds them as given (64: Caps Lock on).
  std::uint8_t keyboard_flags = 0;
  // Which waits to keep; none when empty (every_wait keeps all).
  std::function<bool(int wait)> keep_wait;
  // Called at each wait, after its screen is kept and before a key is
  // handed out.
  std::function<void(WaitControl&)> before_wait;
  // Module files that exist for the hand-over; by default none, so the
  // hand-over fails with error 53 as it does without the game's file.
  std::vector<std::string> present_files;
};

inline bool every_wait(int) { return true; }

// Runs the script once. The end screen is the screen when the program ends
// or hands over, as the display then shows it: after end_program or a
// run-time error the display's border is restored to black, and an error
// is reported on the screen; when the keys run out it is the screen at the
// wait that found none.
RunResult run_headless(const console::Program& script, const RunSettings& settings);

}  // namespace headless
