// The program on a display: what a platform gives the program (a display
// to show the console and type keys on, a clock, a module loader), and
// run_program, which owns what every display shares: the start, the keys
// listed before the start, the key waits with their blink timing, and the
// ending (the border given back, the error report).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/blink.h"
#include "console/clock_random.h"
#include "console/errors.h"
#include "console/keyboard.h"
#include "console/program_control.h"
#include "console/runtime.h"
#include "console/screen.h"

namespace console {

// How the program came to its end.
enum class Ending {
  kProgramEnd,    // end_program
  kInputEnded,    // a key wait found that no key can come any more
  kReturned,      // the program returned; the display is given back as at end_program
  kRuntimeError,  // a RuntimeError, reported on the screen
  kHandOver,      // the hand-over to the next module, which ran under this display
};

// Where the console is shown and keys are typed: a terminal, a window, a
// page, or nothing at all in a headless run.
//
// How run_program calls it. At each key wait the program comes to, show()
// with the screen; then one of:
// - a key listed before the start answers the wait: that show was in the
//   visible phase, and the next wait's show follows with no wait() between
//   (one show per listed key; all of them typed ahead answer one wait);
// - otherwise wait(). A screen with blinking cells, on a display with a
//   blink clock, is shown in the phase of that clock and waited on until
//   the next blink edge; at kTime it is shown again in the next phase and
//   waited on again, until keys come or none can. Any other screen is
//   shown in the visible phase and waited on without a time.
// At the end, end() with the screen left and how the program ended (after
// a hand-over, the next module's last screen where the display showed it).
class Display {
 public:
  virtual ~Display() = default;

  // Shows the screen with its blinking cells in the given phase. The screen
  // stays valid until the next show or end.
  virtual void show(const Console& screen, BlinkPhase phase) = 0;

  enum class Wake { kKeys, kTime, kEnded };
  // Waits until keys are typed (kKeys: their codes appended to keys as
  // typed, before the keyboard's lock state), until the blink clock reaches
  // `until` when one is given (kTime), or until no key can come any more
  // (kEnded).
  virtual Wake wait(std::vector<std::uint8_t>& keys, std::optional<std::chrono::microseconds> until) = 0;

  // The blink clock: the display's own time since it started, which the
  // blink phases follow when the program times them. None for a display
  // that blinks by itself or shows blinking text steadily: it is always
  // shown the visible phase and waits without a time. Every display says
  // which it is.
  virtual std::optional<std::chrono::microseconds> blink_clock() const = 0;

  // The program has ended as `ending` says and leaves this screen (the
  // border given back, an error reported; after a hand-over the next
  // module's last screen where the display showed it): the display's last
  // look at it.
  virtual void end(const Console& screen, Ending ending) {
    static_cast<void>(screen);
    static_cast<void>(ending);
  }
};

// Shows the screen and waits for keys typed on the display, showing it
// again at each blink edge while it waits: true with the keys appended,
// false when no key can come any more.
bool show_and_wait(Display& display, const Console& screen, std::vector<std::uint8_t>& keys);
// Shows the screen once, in the phase of the blink clock, and waits until
// keys come (kKeys), no key can come any more (kEnded), or kTime: the next
// blink edge, `until` (when given; a display without a clock does not time
// it) or a wake-up from elsewhere, which the caller cannot tell apart and
// so answers by looking at what may have changed and calling again.
Display::Wake show_and_wait(Display& display, const Console& screen, std::vector<std::uint8_t>& keys,
                            std::optional<std::chrono::microseconds> until);

// A keyboard's source on a display showing one screen: what a module that
// runs its own console on a display reads its keys from.
class DisplayKeys : public KeySource {
 public:
  DisplayKeys(Display& display, const Console& screen) : display_(&display), screen_(&screen) {}
  bool wait_for_keys(std::vector<std::uint8_t>& keys) override { return show_and_wait(*display_, *screen_, keys); }

 private:
  Display* display_;
  const Console* screen_;
};

// What a platform gives the program.
struct Host {
  Display& display;
  Clock& clock;
  ModuleLoader& loader;
};

// How keys listed before the start are written.
enum class KeyForm {
  // As the program reads them: the keyboard's lock state in force at each
  // wait is undone before the key is typed, so "N" arrives as "N".
  kAsRead,
  // As the keyboard sends them: the lock state applies, so with Caps Lock
  // on "n" arrives as "N".
  kAsTyped,
};

// Keys given before the start (by a test, a tool, or a link), handed out
// one per key wait before any the display types; or, typed ahead, all at
// the first wait that takes them.
class ListedKeys {
 public:
  explicit ListedKeys(std::vector<std::uint8_t> keys = {}, KeyForm form = KeyForm::kAsRead)
      : keys_(std::move(keys)), form_(form) {}

  bool empty() const { return next_ == keys_.size(); }
  // Appends the next key (every one left, when typed ahead) as typed under
  // the lock state given; false when none is left.
  bool take(std::vector<std::uint8_t>& keys, KeyboardFlags flags);
  // Every key left, as typed under the lock state given; none is left
  // afterwards (what a hand-over passes on).
  std::vector<std::uint8_t> take_rest(KeyboardFlags flags);
  // Every key left, queued behind `queued` as a keyboard with the lock
  // state given queues keys typed ahead; none is left afterwards (what a
  // hand-over passes on).
  std::deque<std::uint8_t> queue_rest(const std::deque<std::uint8_t>& queued, KeyboardFlags flags);
  // From now on every key left arrives at the next wait.
  void type_ahead() { typed_ahead_ = true; }

 private:
  std::uint8_t typed(std::uint8_t key, KeyboardFlags flags) const;

  std::vector<std::uint8_t> keys_;
  std::size_t next_ = 0;
  KeyForm form_;
  bool typed_ahead_ = false;
};

// The screen at program start.
struct TakeOver {
  // Where the display's cursor stood: the screen is taken over without
  // clearing it (see take_over). None: a blank screen.
  std::optional<Position> display_cursor;
  // The keyboard's flags before the program sets any.
  std::uint8_t keyboard_flags = 0;
};

struct ProgramSettings {
  TakeOver start;
  // Keys listed before the start (may be null).
  ListedKeys* listed = nullptr;
  // Called at each key wait (1-based count) before a key is handed out;
  // the runtime as it stands.
  std::function<void(int wait, const Runtime& rt)> at_wait;
};

struct ProgramResult {
  Ending ending = Ending::kProgramEnd;
  std::optional<RuntimeError> error;  // for kRuntimeError
  HandedOver handed_over;             // for kHandOver
  int waits_reached = 0;              // the key waits the program came to
  Console script_screen;              // as the program left it, before the ending
  Console screen;                     // as the display is left with it
  KeyboardFlags keyboard_flags;       // at the end
  std::deque<std::uint8_t> keys_queued;  // typed and not yet taken
};

using Program = std::function<void(Runtime&)>;

// Runs the program once on the host: takes the screen over, resets the
// program's state, runs it, and ends it. Every ending but the end of input
// and the hand-over gives the display's border back (black) and reports a
// run-time error on the screen; then the display is shown the screen it is
// left with (Display::end). Listed keys not yet taken at a hand-over go to
// the next module as keys typed ahead. A terminal's hand-over replaces the
// process and never comes back here.
ProgramResult run_program(const Host& host, const Program& program, const ProgramSettings& settings = {});

}  // namespace console
