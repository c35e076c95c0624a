// End-to-end test harness: a program started in a pseudo-terminal, its
// output fed to a terminal emulator, keys sent as bytes, and the emulator's
// cells compared with a console.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "session/interpreter.h"

namespace e2e {

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::string to_string(Rgb colour);  // "AA5500"

// The RGB of a console colour (0-15) in the standard text palette.
Rgb palette_rgb(int colour);

// Where a cell's colour came from.
enum class ColourSource { kDefault, kIndexed, kRgb };

// One cell of the emulator as it shows it.
struct TerminalCell {
  char32_t glyph = 0;  // first code point; 0 for a cell never written
  char32_t combining = 0;  // the second, 0 for none
  int width = 1;       // 2 for a wide glyph
  // Indexed and default colours resolved through the palette; indices
  // 16-255 as xterm's colour cube and grey ramp.
  Rgb fg, bg;
  ColourSource fg_source = ColourSource::kDefault, bg_source = ColourSource::kDefault;
  int fg_index = -1, bg_index = -1;  // the palette index, for ColourSource::kIndexed
  bool bold = false, blink = false, reverse = false, italic = false, underline = false;
};

// A terminal emulator screen (libvterm, through the output guard as a
// game module's screen is) of a given size, with UTF-8 input. Positions are
// 1-based.
class TerminalScreen : private session::InterpreterEvents {
 public:
  // With vga_palette, the 16 ANSI colours show the standard text palette in
  // ANSI order (ANSI 1 red AA0000, ANSI 3 brown AA5500 …), as the Linux
  // console does; otherwise libvterm's own.
  TerminalScreen(int rows, int columns, bool vga_palette = true);
  ~TerminalScreen() override = default;
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  void feed(std::string_view bytes) { interpreter_.feed(bytes); }
  void resize(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  TerminalCell cell(int row, int column) const;
  // The row's text as UTF-8, trailing blanks removed.
  std::string row_text(int row) const;
  // Whether some row contains the UTF-8 text.
  bool contains(std::string_view text) const;
  console::Position cursor() const { return interpreter_.cursor(); }
  bool cursor_visible() const { return cursor_visible_; }
  bool alt_screen() const { return alt_screen_; }

  // Every OSC string the program sent that the emulator does not handle
  // itself (all but the window title), without ESC ] and the terminator,
  // e.g. "11;rgb:aa/00/00".
  const std::vector<std::string>& osc_strings() const { return osc_strings_; }
  // The default background last set by OSC 11 (e.g. "rgb:aa/00/00"); empty
  // when never set or reset by OSC 111.
  const std::string& default_background() const { return default_background_; }

  // The answer to OSC 11 ; ? (a colour such as rgb:0000/0000/0000); none
  // means no answer.
  void set_background_reply(std::optional<std::string> reply) { background_reply_ = std::move(reply); }
  // The answers the emulator owes the program (to DA, CPR, DECRQM and
  // OSC 11 queries) since the last call.
  std::string take_replies();

 private:
  void cursor_moved(console::Position, bool visible) override { cursor_visible_ = visible; }
  void cursor_shown(bool visible) override { cursor_visible_ = visible; }
  void alternate_screen(bool on) override { alt_screen_ = on; }
  void osc(std::string_view text) override;

  int rows_;
  int columns_;
  bool cursor_visible_ = true;
  bool alt_screen_ = false;
  std::vector<std::string> osc_strings_;
  std::string default_background_;
  std::optional<std::string> background_reply_;
  std::string replies_;  // in order with the interpreter's own
  session::Interpreter interpreter_;
};

// An empty directory of its own under the temporary folder, that every user
// may enter; removed with everything in it when the object goes.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& name = "drevakosh-test");
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The environment a program gets by default: PATH, HOME and TMPDIR from the
// test process, TERM=xterm-256color, COLORTERM=truecolor, LANG=C.UTF-8.
std::map<std::string, std::string> default_environment();

struct LaunchOptions {
  std::string program;            // a path; no search
  std::vector<std::string> args;  // argv[1] onwards; argv[0] is program
  std::map<std::string, std::string> env = default_environment();  // the whole environment
  std::string working_dir;  // empty: the test's current directory
  int rows = 25;
  int columns = 80;
  bool vga_palette = true;     // see TerminalScreen
  bool answer_queries = true;  // the emulator answers DA, CPR, DECRQM as a terminal would
  // The answers held back this long, as over a slow remote link; keys sent
  // meanwhile go ahead of them.
  int reply_delay_ms = 0;
  std::optional<std::string> background_reply = "rgb:0000/0000/0000";  // the OSC 11 ; ? answer
};

struct ExitStatus {
  bool exited = false;  // ended by exit(code)
  int code = -1;        // exited only
  int signal = 0;       // the signal that killed it, else 0
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};
std::string to_string(const ExitStatus& status);  // "exit 0", "signal 15"

// A program running in a pseudo-terminal, read back through a
// TerminalScreen. Single-threaded: the program's output is read only inside
// the calls that wait (pump, wait_until, wait_for_text, wait_exit, send).
class PtySession {
 public:
  // Starts the program; throws std::runtime_error when that fails (no such
  // program, a bad working directory, no pseudo-terminal).
  explicit PtySession(LaunchOptions options);
  // Kills a program still running (SIGKILL) and reaps it.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Writes the bytes to the program's input as typed keys, reading its
  // output meanwhile. False if they could not all be written in time.
  [[nodiscard]] bool send(std::string_view bytes, int timeout_ms = 5000);

  // Reads what the program writes within the time (returns earlier once
  // something came). True if anything came; so !pump(ms) means the program
  // stayed quiet for that long.
  bool pump(int timeout_ms);
  // Reads until every answer held back (reply_delay_ms) has been written to
  // the program; false if the time runs out first.
  bool wait_for_replies(int timeout_ms);
  // Reads until ready(screen) holds; false if the time runs out or the
  // program closes the terminal first.
  bool wait_until(const std::function<bool(const TerminalScreen&)>& ready, int timeout_ms);
  bool wait_for_text(std::string_view text, int timeout_ms);
  // Reads until the output from byte offset `from` on contains the bytes
  // (e.g. the end of a synchronized frame, CSI ? 2026 l, so that a frame is
  // seen whole); false on timeout or when the program closes the terminal
  // first. Take `from` from output().size() before the action.
  bool wait_for_output(std::string_view bytes, std::size_t from, int timeout_ms);

  // Sets the terminal's size (TIOCSWINSZ, so the program gets SIGWINCH) and
  // the emulator's.
  void resize(int rows, int columns);
  // Sends a signal to the program.
  void signal(int signal_number);
  // Closes the master side, as a terminal window does when it is closed: the
  // program's terminal hangs up. Nothing more is read from it; wait_exit then
  // only waits for the program to end.
  void hang_up();

  // Reads the program's output until every holder of the terminal has
  // closed it (read fails with EIO), then reaps the program. None if that
  // does not happen in time; the program is then left running.
  std::optional<ExitStatus> wait_exit(int timeout_ms);

  const TerminalScreen& screen() const { return screen_; }
  // Every byte the program wrote, in order.
  const std::string& output() const { return output_; }
  // True once the master saw EIO.
  bool output_closed() const { return output_closed_; }
  // The terminal modes as seen from the master side now.
  std::optional<termios> terminal_modes() const;
  // The terminal modes once the program had ended (set by wait_exit).
  const std::optional<termios>& modes_after_exit() const { return modes_after_exit_; }
  const std::optional<ExitStatus>& exit_status() const { return exit_status_; }
  pid_t pid() const { return pid_; }

 private:
  void write_replies();
  bool try_reap();

  LaunchOptions options_;
  TerminalScreen screen_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::string output_;
  std::string unsent_;  // bytes for the program not yet written (key input, query answers)
  struct HeldReply {
    std::chrono::steady_clock::time_point due;
    std::string bytes;
  };
  std::deque<HeldReply> held_replies_;  // answers not yet due, oldest first
  bool output_closed_ = false;
  std::optional<termios> modes_after_exit_;
  std::optional<ExitStatus> exit_status_;
};

// The consoles at every key wait of the program played headless with these
// keys as the terminal sends them (so with the Caps Lock swap still to
// come): what the terminal must show at each wait.
std::vector<console::Console> headless_waits(const std::string& keys);

// From the start of the program: its first frame, a key for the title
// screen, the notice screen whole; then a key for the notice, the menu.
::testing::AssertionResult reach_notice(PtySession& session);
::testing::AssertionResult reach_menu(PtySession& session);

// The number of the system call a process is blocked in now (from
// /proc/<pid>/syscall, e.g. SYS_write); -1 while it runs, or when it is gone.
long current_system_call(pid_t pid);

// Resizes the terminal again and again without reading what the program
// draws, until the program is stuck writing a frame; false when that does
// not happen within timeout_ms.
bool stall_in_write(PtySession& session, int timeout_ms);

// Comparison of the emulator with a console. A cell matches when it looks
// the same: the same background; for a glyph that shows (not a blank: code
// 0, 32 or 255, or foreground equal to background) the same glyph and
// foreground, and the blink attribute for its blink bit.
struct CompareOptions {
  int colour_tolerance = 0;  // per channel, e.g. for 256-colour output
  bool blink = true;         // compare the blink attribute
  bool cursor = true;        // the cursor's visibility, and its place when shown
  bool border = true;        // cells beyond 80 x 25 must be blanks in the border colour
};

struct ScreenDifference {
  int row = 0, column = 0;  // 0, 0 for the cursor
  std::string what;
};

std::vector<ScreenDifference> compare_with_console(const TerminalScreen& screen, const console::Console& console,
                                                   const CompareOptions& options = {});
// The differences one per line, at most limit of them.
std::string describe(const std::vector<ScreenDifference>& differences, std::size_t limit = 12);
// Two emulator screens show the same: every cell's glyph, colours (a
// default colour counts as its own kind) and blink, and the cursor; cells
// that show nothing are compared by background only. Otherwise the first
// differences.
::testing::AssertionResult same_picture(const TerminalScreen& a, const TerminalScreen& b);
// For EXPECT_TRUE: success, or the differences.
::testing::AssertionResult screen_matches(const TerminalScreen& screen, const console::Console& console,
                                          const CompareOptions& options = {});

// How every way out leaves the terminal: inside 80 x 25 the console's
// picture whole, blinking text shown, every cell with its glyph and colours
// (nothing erased); every cell outside it cleared to the terminal's own
// colours; the cursor shown at the console's cursor; the pen the terminal's
// default, so that text written next (the shell's prompt, here the
// program's output replayed with "PROMPT" after it) shows in the terminal's
// own colours at that cursor.
::testing::AssertionResult left_as_picture(const PtySession& session, const console::Console& expected);

}  // namespace e2e
