#include "terminal/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "raster/colour_string.h"
#include "terminal/colours.h"
#include "terminal/locale_check.h"
#include "terminal/signals.h"
#include "terminal/terminfo.h"

namespace terminal {

bool is_background_colour(std::string_view reply) { return raster::parse_colour_string(reply).has_value(); }

std::string closing_bytes(Renderer& renderer, const console::Console& console) {
  std::string bytes = renderer.steady_frame(console);
  bytes += renderer.leave(console);
  bytes += renderer.leave_modes();
  return bytes;
}

TerminalKind terminal_kind(const TerminalOptions& options) {
  ColourEnvironment env = colour_environment();
  std::optional<TerminfoEntry> entry;
  if (!is_unnamed_terminal(env.term)) entry = read_terminfo(env.term);
  if (entry) env.terminfo_colours = entry->colours;
  TerminalKind kind;
  kind.colours = options.colours.value_or(colour_mode_from_env(env));
  if (entry && entry->colours < 8 && !is_linux_console(env.term)) {
    kind.features.synchronized = false;
    kind.features.cursor_visibility = entry->cursor_visibility;
    kind.features.erase_chars = entry->erase_chars;
    kind.features.absolute_column = entry->absolute_column;
    kind.features.absolute_row = entry->absolute_row;
  }
  kind.osc_colours = !is_linux_console(env.term) && kind.colours != ColourMode::kMonochrome;
  kind.ask_to_grow = !is_linux_console(env.term) && kind.features.synchronized;
  return kind;
}

Terminal::Terminal(const TerminalOptions& options, int input, int output)
    : Terminal(options, terminal_kind(options), input, output) {}

Terminal::Terminal(const TerminalOptions& options, const TerminalKind& kind, int input, int output)
    : options_(options),
      input_(input),
      output_(output),
      renderer_(kind.colours, options.blink),
      scratch_(renderer_),
      start_(std::chrono::steady_clock::now()) {
  renderer_.set_features(kind.features);
  osc_colours_ = kind.osc_colours;
  ask_to_grow_ = kind.ask_to_grow;
  // The window background is set only once the terminal has told its own.
  renderer_.set_osc11(false);
}

std::unique_ptr<Terminal> Terminal::open(const TerminalOptions& options, std::string& error) {
  if (options.reader && !::isatty(STDIN_FILENO)) {
    error = "needs a terminal for the keys: standard input must be one";
    return nullptr;
  }
  if (!options.reader && (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))) {
    error = "needs a terminal: standard input and output must both be one";
    return nullptr;
  }
  // Before anything is written: the terminal stays as it is. Reader mode
  // draws nothing, and its words are written as they are.
  if (std::optional<std::string> refusal = options.reader ? std::nullopt : locale_refusal(locale_charset())) {
    error = std::move(*refusal);
    return nullptr;
  }
  std::unique_ptr<Terminal> terminal(new Terminal(options, STDIN_FILENO, STDOUT_FILENO));
  if (::tcgetattr(terminal->input_, &terminal->original_) != 0) {
    error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
    return nullptr;
  }
  terminal->enter();
  if (options.reader) return terminal;
  terminal->query_start_state();
  terminal->ask_to_grow();
  return terminal;
}

std::unique_ptr<Terminal> Terminal::resume(const TerminalOptions& options, const host::HandOverRecord& handed, std::string& error) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    error = "the handed-over terminal is gone";
    return nullptr;
  }
  std::unique_ptr<Terminal> terminal(new Terminal(options, STDIN_FILENO, STDOUT_FILENO));
  if (handed.have_original_settings) {
    terminal->original_ = handed.original_settings;
  } else if (::tcgetattr(terminal->input_, &terminal->original_) != 0) {
    error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
    return nullptr;
  }
  terminal->take_background(handed.original_background, true);
  terminal->enter();
  terminal->display_cursor_ = handed.console.cursor();
  terminal->decoder_.expect_cursor_report(handed.cursor_report_outstanding);
  if (!handed.unread_bytes.empty()) terminal->decoder_.feed(handed.unread_bytes, terminal->decoded_);
  return terminal;
}

Terminal::~Terminal() { restore(); }

void Terminal::enter() {
  raw_ = original_;
  // No echo, no line editing, no signals from keys (Ctrl+C, Ctrl+\ and
  // Ctrl+Z are keys), no flow control (Ctrl+S, Ctrl+Q are keys), no CR/NL
  // translation (Enter is 13), no output processing.
  raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw_.c_cflag |= CS8;
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  // Reader mode writes lines of text: a newline goes on ending them as the
  // terminal had it (at the start of the next line).
  if (options_.reader) raw_.c_oflag = original_.c_oflag;
  // The way back is ready before anything changes.
  held_ = true;
  signals::hold(input_, output_, original_);
  prepare_restore();
  // TCSANOW, never TCSAFLUSH: keys typed ahead must stay.
  ::tcsetattr(input_, TCSANOW, &raw_);
  if (options_.reader) return;
  write_out(std::string(kEnterModes));
  update_size();
  renderer_.invalidate();
}

// Asks for the background colour (to give it back at the end) and the
// cursor position (the console takes it over), then waits for the answer to
// a device-attributes request, which every terminal sends and which comes
// last. Keys typed meanwhile stay queued. An answer later than the wait is
// still no key: the decoder expects the cursor report until it comes.
bool Terminal::read_input_before(std::chrono::steady_clock::time_point deadline, std::vector<TerminalReply>* replies) {
  while (!dead_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{input_, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    std::array<std::uint8_t, 512> buffer{};
    const ssize_t n = ::read(input_, buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      dead_ = true;
      return false;
    }
    decoder_.feed(std::span(buffer.data(), static_cast<std::size_t>(n)), decoded_, replies);
    last_byte_ = std::chrono::steady_clock::now();
    return true;
  }
  return false;
}

void Terminal::query_start_state() {
  std::string queries;
  if (osc_colours_) queries += "\x1b]11;?\x1b\\";
  queries += "\x1b[6n\x1b[c";
  write_out(queries);
  decoder_.expect_cursor_report(true);
  const auto deadline = std::chrono::steady_clock::now() + kReplyTimeout;
  std::vector<TerminalReply> replies;
  bool answered = false;
  while (!answered) {
    replies.clear();
    if (!read_input_before(deadline, &replies)) break;
    for (const TerminalReply& reply : replies) {
      switch (reply.kind) {
        case TerminalReply::Kind::kCursorPosition:
          display_cursor_ = console::Position{reply.row, reply.column};
          break;
        case TerminalReply::Kind::kBackground:
          take_background(reply.text);
          break;
        case TerminalReply::Kind::kOther:
          if (!reply.text.empty() && reply.text.back() == 'c') answered = true;
          break;
      }
    }
  }
  prepare_restore();
}

void Terminal::take_background(std::string_view reply, bool handed_over) {
  if (!osc_colours_ || !is_background_colour(reply)) return;
  original_background_ = reply;
  renderer_.set_original_background(original_background_, handed_over);
  renderer_.set_osc11(true);
}


void Terminal::ask_to_grow() {
  if (!ask_to_grow_ || size_fits()) return;
  const int rows = rows_, columns = columns_;
  const auto request = [](int r, int c) { return "\x1b[8;" + std::to_string(r) + ';' + std::to_string(c) + 't'; };
  grow_request_ = request(std::max(rows, console::kRows), std::max(columns, console::kColumns));
  write_out(grow_request_);
  const int wake = signals::wake_descriptor();
  const auto deadline = std::chrono::steady_clock::now() + kGrowTimeout;
  while (!size_fits() && wake >= 0) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{wake, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    handle_signals();
  }
  if (size_fits()) {
    size_restore_ = request(rows, columns);
    prepare_restore();
  }
}

void Terminal::update_size() {
  winsize size{};
  if (::ioctl(output_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else {
    rows_ = console::kRows;
    columns_ = console::kColumns;
  }
  renderer_.set_terminal_size(rows_, columns_);
}

// Reader mode writes lines, at any size.
bool Terminal::size_fits() const {
  return options_.reader || (rows_ >= console::kRows && columns_ >= console::kColumns);
}

void Terminal::write_out(const std::string& bytes) {
  if (dead_ || bytes.empty()) return;
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(output_, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd fd{output_, POLLOUT, 0};
      ::poll(&fd, 1, 100);
      continue;
    }
    if (n <= 0) {
      dead_ = true;  // the terminal is gone
      return;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

void Terminal::append_closing_bytes(Renderer& renderer, std::string& bytes) const {
  // Reader mode changed nothing that is shown: nothing to write back.
  if (options_.reader) return;
  if (console_ != nullptr && size_fits()) {
    bytes += closing_bytes(renderer, *console_);
  } else {
    // Nothing of the console is shown (not yet, or the terminal is too
    // small): only the background needs giving back, if it was changed.
    bytes += renderer.background_restore();
    renderer.invalidate();
    bytes += renderer.leave_modes();
  }
  // Last, the size the terminal had before the program asked it to grow.
  bytes += size_restore_;
}

void Terminal::prepare_restore() {
  scratch_ = renderer_;
  restore_.clear();
  append_closing_bytes(scratch_, restore_);
  signals::set_restore(restore_);
}

void Terminal::prepare_restore_from_scratch() {
  scratch_ = renderer_;
  scratch_.invalidate();
  restore_.clear();
  append_closing_bytes(scratch_, restore_);
  signals::set_restore(restore_);
}

std::chrono::microseconds Terminal::since_start() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_);
}

std::optional<std::chrono::microseconds> Terminal::blink_clock() const {
  // In reader mode a blink changes nothing: no time to keep.
  if (options_.reader || options_.blink != BlinkMode::kSelf) return std::nullopt;
  return since_start();
}

void Terminal::draw_frame(console::BlinkPhase phase) { write_frame(renderer_.frame(*console_, phase)); }

void Terminal::write_frame(const std::string& frame) {
  if (!frame.empty()) {
    prepare_restore_from_scratch();
    write_out(frame);
  }
  prepare_restore();
}

void Terminal::show(const console::Console& screen, console::BlinkPhase phase) {
  console_ = &screen;
  if (options_.reader) {
    write_out(reader_text_.at_wait(screen));
    return;
  }
  phase_ = phase;
  draw();
}

void Terminal::draw() {
  if (console_ == nullptr) return;
  if (!size_fits()) {
    if (!showing_too_small_) {
      prepare_restore_from_scratch();
      write_out(renderer_.too_small(rows_, columns_, static_cast<int>(::getpid())));
      showing_too_small_ = true;
      prepare_restore();
    }
    return;
  }
  if (showing_too_small_) {
    showing_too_small_ = false;
    renderer_.invalidate();
  }
  draw_frame(phase_);
}

void Terminal::handle_signals(bool woken) {
  const signals::Events events = signals::take_events(woken);
  if (events.continued) {
    // Back from a stop, during which the terminal was the shell's.
    ::tcsetattr(input_, TCSANOW, &raw_);
    if (options_.reader) return;
    write_out(std::string(kEnterModes));
    // The stop asked for the old size back: ask to grow again.
    if (!size_restore_.empty()) write_out(grow_request_);
  }
  if (!options_.reader && (events.resized || events.continued)) {
    // Terminals re-wrap or clear their screen on resize: paint it all again.
    update_size();
    renderer_.invalidate();
    showing_too_small_ = false;
    draw();
  }
}

console::Display::Wake Terminal::wait(std::vector<std::uint8_t>& keys, std::optional<std::chrono::microseconds> until) {
  const int wake = signals::wake_descriptor();
  for (;;) {
    if (!decoded_.empty()) {
      keys.insert(keys.end(), decoded_.begin(), decoded_.end());
      decoded_.clear();
      return Wake::kKeys;
    }
    if (dead_) return Wake::kEnded;
    handle_signals(wake_readable_);

    const auto now = std::chrono::steady_clock::now();
    int timeout_ms = -1;
    if (decoder_.pending()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(last_byte_ + kEscapeTimeout - now);
      timeout_ms = static_cast<int>(std::max<std::int64_t>(0, left.count()));
    }
    // While the terminal is too small nothing blinks: the time is not kept.
    if (until && size_fits()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - since_start());
      if (left.count() <= 0) return Wake::kTime;
      const int until_ms = static_cast<int>(left.count());
      timeout_ms = timeout_ms < 0 ? until_ms : std::min(timeout_ms, until_ms);
    }

    std::array<pollfd, 2> fds{};
    // While the terminal is too small no key is read; a hang-up is still seen.
    fds[0] = pollfd{input_, static_cast<short>(size_fits() ? POLLIN : 0), 0};
    fds[1] = pollfd{wake, POLLIN, 0};
    const int ready = ::poll(fds.data(), wake >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0 && errno != EINTR) return Wake::kEnded;
    wake_readable_ = ready < 0 || (ready > 0 && fds[1].revents != 0);
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      std::array<std::uint8_t, 4096> buffer{};
      const ssize_t n = ::read(input_, buffer.data(), buffer.size());
      if (n > 0) {
        decoder_.feed(std::span(buffer.data(), static_cast<std::size_t>(n)), decoded_);
        last_byte_ = std::chrono::steady_clock::now();
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        dead_ = true;  // end of input: no key can come any more
        continue;
      }
    }
    if (decoder_.pending() && std::chrono::steady_clock::now() - last_byte_ >= kEscapeTimeout) {
      decoder_.flush(decoded_);
    }
  }
}

void Terminal::end(const console::Console& screen, console::Ending) {
  console_ = &screen;
  // The words the ending left (an error's report) come last.
  if (options_.reader && held_ && !restored_) write_out(reader_text_.at_wait(screen));
  restore();
}

void Terminal::restore() {
  if (!held_ || restored_) return;
  restored_ = true;
  // A signal while the last bytes go out writes them all again, from a
  // picture not known.
  prepare_restore_from_scratch();
  std::string bytes;
  append_closing_bytes(renderer_, bytes);
  write_out(bytes);
  ::tcsetattr(input_, TCSADRAIN, &original_);
  signals::release();
}

void Terminal::finish_held_key() {
  const auto deadline = std::chrono::steady_clock::now() + kEscapeTimeout;
  while (decoder_.pending() && read_input_before(deadline, nullptr)) {
  }
  decoder_.flush(decoded_);
}

host::HandOverRecord Terminal::prepare_hand_over() {
  finish_held_key();
  // The next module takes the picture over steady.
  if (!options_.reader && console_ != nullptr && size_fits()) write_frame(renderer_.steady_frame(*console_));
  host::HandOverRecord handed;
  handed.queued_keys = decoded_;
  handed.original_settings = original_;
  handed.have_original_settings = true;
  handed.original_background = original_background_;
  handed.cursor_report_outstanding = decoder_.expecting_cursor_report();
  return handed;
}

}  // namespace terminal
