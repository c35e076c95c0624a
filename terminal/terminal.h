// The user's terminal as the console's display and keyboard: raw mode, the
// frames, blinking, resizes, and putting everything back on every way out.
#pragma once

#include <termios.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"
#include "terminal/handoff.h"
#include "terminal/key_decoder.h"
#include "terminal/module_loader.h"
#include "terminal/renderer.h"

namespace terminal {

struct TerminalOptions {
  BlinkMode blink = BlinkMode::kSelf;
};

// A blink phase of the display: 16 frames shown, 16 hidden, at 70 frames a
// second.
inline constexpr std::chrono::microseconds kBlinkPhase{16'000'000 / 70};
// The modes the program sets on taking the terminal: cursor hidden, autowrap
// off (writing column 80 or the last cell never scrolls), keypad in
// application mode (keypad keys arrive as sequences).
inline constexpr std::string_view kEnterModes = "\x1b[?25l\x1b[?7l\x1b=";
// The modes put back on leaving: synchronized update off, attributes reset,
// cursor shown, autowrap on, keypad back in numeric mode.
inline constexpr std::string_view kLeaveModes = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?7h\x1b>";
// How long start-up waits for the terminal to answer its queries.
inline constexpr std::chrono::milliseconds kReplyTimeout{500};

class Terminal : public console::KeySource, public HandOffSource {
 public:
  // Takes over the terminal on standard input and output. Returns null and
  // says why in `error` when there is no terminal there.
  static std::unique_ptr<Terminal> open(const TerminalOptions& options, std::string& error);
  // Takes over a terminal that a previous module handed on as it was.
  static std::unique_ptr<Terminal> resume(const TerminalOptions& options, const HandOff& handed, std::string& error);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The console this terminal shows. On a fresh take-over the console takes
  // the display's cursor position.
  void attach(console::Console& console);
  // Where the display's cursor stood when the program started.
  console::Position display_cursor() const;

  // Shows the console and waits for keys; false once no key can come.
  bool wait_for_keys(std::vector<std::uint8_t>& keys) override;
  // Sends the frame that shows the console as it stands.
  void present();
  // The last frame, the cursor shown at the console cursor, the modes and
  // settings as they were before the take-over.
  void restore();
  // The terminal's part of a hand-over; the screen is shown as it stands.
  HandOff prepare_hand_off() override;

 private:
  Terminal(const TerminalOptions& options, int input, int output);
  void enter();
  void query_start_state();
  void install_signal_handlers();
  void update_size();
  bool size_fits() const;
  void write_out(const std::string& bytes);
  void handle_signals();
  bool blink_visible() const;
  // The control that gives the terminal its background back.
  std::string background_restore() const;

  TerminalOptions options_;
  int input_;
  int output_;
  termios original_{};
  Renderer renderer_;
  KeyDecoder decoder_;
  console::Console* console_ = nullptr;
  std::vector<std::uint8_t> decoded_;  // keys decoded but not yet handed out
  std::string original_background_;    // the reply to the background query
  console::Position display_cursor_{1, 1};
  int rows_ = 0;
  int columns_ = 0;
  bool osc_colours_ = true;            // false on the Linux console
  bool restored_ = false;
  bool dead_ = false;                  // the terminal is gone
  bool showing_too_small_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace terminal
