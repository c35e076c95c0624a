// The user's terminal as the console's display and keyboard: raw mode, the
// frames, blinking, resizes, and putting everything back on every way out.
#pragma once

#include <termios.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/blink.h"
#include "console/run_program.h"
#include "console/screen.h"
#include "host/hand_over.h"
#include "host/module_loader.h"
#include "terminal/key_decoder.h"
#include "terminal/reader_text.h"
#include "terminal/renderer.h"

namespace terminal {

struct TerminalOptions {
  BlinkMode blink = BlinkMode::kSelf;
  // The colours to send; none: what the environment tells
  // (colour_mode_from_env).
  std::optional<ColourMode> colours;
  // Reader mode: no picture, only plain text (ReaderText) on standard
  // output, which may then be a pipe or a file; no escape sequence, no
  // query, no mode but the keyboard's. The keys are read as in the picture.
  bool reader = false;
};

// The modes the program sets on taking the terminal (and again after a
// stop): autowrap off (writing column 80 or the last cell never scrolls),
// keypad in application mode (keypad keys arrive as sequences). The cursor
// is hidden by the first frame after a full repaint.
inline constexpr std::string_view kEnterModes = "\x1b[?7l\x1b=";
// What the environment (TERM, COLORTERM, NO_COLOR, ... and the terminfo
// entry of TERM) and the options make of the terminal: the colours, what
// the renderer may send besides, and whether the window background is
// asked for (OSC 11). A terminal with colour is taken to understand what
// xterm does; one whose entry has no colour gets only what the entry
// lists, and never synchronized updates.
struct TerminalKind {
  ColourMode colours = ColourMode::k256;
  TerminalFeatures features;
  bool osc_colours = true;  // false on the Linux console and without colour
  // Whether a terminal smaller than 80 x 25 at the start is asked to grow
  // (CSI 8 ; rows ; columns t): not the Linux console, whose size is its
  // screen's, nor a terminal without colour.
  bool ask_to_grow = true;
};
TerminalKind terminal_kind(const TerminalOptions& options);

// The modes put back on leaving (Renderer::leave_modes of a terminal that
// understands everything): synchronized update off, attributes reset,
// cursor shown, autowrap on, keypad back in numeric mode.
inline constexpr std::string_view kLeaveModes = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?7h\x1b>";
// How long start-up waits for the terminal to answer its queries.
inline constexpr std::chrono::milliseconds kReplyTimeout{500};
// How long start-up waits for a terminal asked to grow to take its new size.
inline constexpr std::chrono::milliseconds kGrowTimeout{300};

// The last bytes a program writes to a terminal that shows the console, as
// it gives the terminal back: the console's picture steady (blinking text
// shown), then Renderer::leave (the pen reset, the area around the 80 x 25
// screen cleared, the background given back, the cursor at the console's
// cursor and shown), then kLeaveModes. Nothing inside 80 x 25 is erased:
// every cell keeps its character and colours, and the shell writes on from
// the cursor in the terminal's own. The terminal session and the asciicast
// of a run both end with these.
std::string closing_bytes(Renderer& renderer, const console::Console& console);

// Whether a reply to the background query is a colour that can be given
// back as it is: rgb:R/G/B or rgba:R/G/B/A with one to four hex digits a
// channel, or # with 3, 6, 9 or 12 hex digits. Anything else (an over-long
// or garbled reply) counts as no answer.
bool is_background_colour(std::string_view reply);

class Terminal : public console::Display, public host::HandOverSource {
 public:
  // Takes over the terminal on standard input and output (in reader mode
  // only the input must be a terminal). Returns null and says why in
  // `error` when there is no terminal there, or when the locale is not
  // UTF-8 for the picture (locale_refusal; nothing is written then).
  static std::unique_ptr<Terminal> open(const TerminalOptions& options, std::string& error);
  // Takes over a terminal that a previous module handed on as it was.
  static std::unique_ptr<Terminal> resume(const TerminalOptions& options, const host::HandOverRecord& handed, std::string& error);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Where the display's cursor stood when the program started.
  console::Position display_cursor() const { return display_cursor_; }

  // Draws what changed on the screen, blinking cells in the phase given
  // (self-drawn blinking only); the terminal keeps showing it, and draws it
  // again after a resize or a stop, until the next show. In reader mode
  // writes the screen's new words.
  void show(const console::Console& screen, console::BlinkPhase phase) override;
  Wake wait(std::vector<std::uint8_t>& keys, std::optional<std::chrono::microseconds> until) override;
  // Only when the program draws the blink itself (never in reader mode).
  std::optional<std::chrono::microseconds> blink_clock() const override;
  // Restores the terminal with the screen the program leaves (in reader
  // mode, after its new words).
  void end(const console::Console& screen, console::Ending ending) override;

  // The terminal's part of a hand-over; the screen is shown as it stands.
  host::HandOverRecord prepare_hand_over() override;

 private:
  Terminal(const TerminalOptions& options, int input, int output);
  Terminal(const TerminalOptions& options, const TerminalKind& kind, int input, int output);
  // The closing bytes (see closing_bytes) for the last screen shown; the
  // modes and settings as they were before the take-over. Nothing if the
  // take-over never happened.
  void restore();
  // The terminal's time since it was opened.
  std::chrono::microseconds since_start() const;

  void enter();
  void query_start_state();
  // A terminal smaller than 80 x 25 is asked to grow, and the new size
  // waited for a moment (kGrowTimeout). Where it then fits, the way out
  // asks for the old size back.
  void ask_to_grow();
  // Reads what the terminal sends next into the decoder, replies into
  // `replies` (when given); false when nothing came before the deadline or
  // the terminal is gone.
  bool read_input_before(std::chrono::steady_clock::time_point deadline, std::vector<TerminalReply>* replies);
  // Takes the background colour the terminal reported, if it is one; only
  // then is the window background set, and given back at the end (also when
  // only the program before a hand-over set it: handed_over).
  void take_background(std::string_view reply, bool handed_over = false);
  void update_size();
  bool size_fits() const;
  void write_out(const std::string& bytes);
  void handle_signals(bool woken = true);
  // Before a hand-over: what the decoder holds (an Esc, a sequence not yet
  // finished) waits out the escape timeout for the bytes that may complete
  // it, then counts as the key it is.
  void finish_held_key();
  // Draws the shown screen, or the too-small message when it does not fit.
  void draw();
  // Draws the changes to the screen in this blink phase.
  void draw_frame(console::BlinkPhase phase);
  // Writes a frame of the renderer's, the restore ready for a cut write.
  void write_frame(const std::string& frame);
  // Appends the bytes from what `renderer` knows the terminal shows to how
  // the program leaves it (see restore()); `renderer` then knows nothing.
  void append_closing_bytes(Renderer& renderer, std::string& bytes) const;
  // What a signal writes from now on: the way out from the picture on the
  // screen, or (while bytes that change it are being written and may be
  // cut) from a picture not known, by drawing it all again.
  void prepare_restore();
  void prepare_restore_from_scratch();

  TerminalOptions options_;
  int input_;
  int output_;
  termios original_{};
  termios raw_{};
  Renderer renderer_;
  Renderer scratch_;                   // a copy of renderer_ for building restores
  std::string restore_;                // the restore being built
  KeyDecoder decoder_;
  const console::Console* console_ = nullptr;  // the screen shown; null => none yet
  console::BlinkPhase phase_ = console::BlinkPhase::kVisible;  // the phase it is shown in
  std::vector<std::uint8_t> decoded_;  // keys decoded but not yet handed out
  std::string original_background_;    // the reply to the background query
  console::Position display_cursor_{1, 1};
  int rows_ = 0;
  int columns_ = 0;
  bool osc_colours_ = true;            // false on the Linux console and without colour
  bool held_ = false;                  // the terminal was taken over
  bool restored_ = false;
  bool dead_ = false;                  // the terminal is gone
  bool wake_readable_ = true;          // the wake-up descriptor may hold bytes: the last wait saw it so
  bool showing_too_small_ = false;
  bool ask_to_grow_ = true;            // see TerminalKind
  ReaderText reader_text_;             // what reader mode writes (options_.reader)
  std::string grow_request_;           // the request to grow, once sent
  std::string size_restore_;           // the request for the size before the program grew it
  std::chrono::steady_clock::time_point start_;
  // When the last bytes came: a sequence the decoder holds waits out the
  // escape timeout from then, across the blink's wake-ups.
  std::chrono::steady_clock::time_point last_byte_;
};

}  // namespace terminal
