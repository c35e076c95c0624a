#include "terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace terminal {

namespace {

// What a signal handler needs to put the terminal back; prepared in advance
// because a handler may only use async-signal-safe calls.
struct SignalState {
  int input = -1;
  int output = -1;
  termios original{};
  termios raw{};
  bool active = false;
  std::array<char, 256> restore{};
  std::size_t restore_length = 0;
  std::array<char, 64> reenter{};
  std::size_t reenter_length = 0;
  int wake[2] = {-1, -1};  // self-pipe: resizes and continues wake the wait
};

SignalState g_signals;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;

// Writes from a signal handler without ever waiting long: a terminal that
// takes no more output (stalled, or no longer read) must not keep an ending
// or stopping process where it is. The descriptor is non-blocking only for
// the length of the call; at most about half a second is spent waiting.
void write_quietly(int fd, const char* bytes, std::size_t length) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return;
  const bool was_blocking = (flags & O_NONBLOCK) == 0;
  if (was_blocking) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int waits = 0;
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN && waits < 50) {
      ++waits;
      pollfd writable{fd, POLLOUT, 0};
      ::poll(&writable, 1, 10);
    } else {
      break;
    }
  }
  if (was_blocking) ::fcntl(fd, F_SETFL, flags);
}

void put_back_terminal() {
  if (!g_signals.active) return;
  write_quietly(g_signals.output, g_signals.restore.data(), g_signals.restore_length);
  ::tcsetattr(g_signals.input, TCSANOW, &g_signals.original);
}

void wake_up() {
  const char byte = 0;
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = ::write(g_signals.wake[1], &byte, 1);
  errno = saved;
}

// After a stop: raw mode and the program's modes again, and a full repaint
// at the next wait.
void take_terminal_again() {
  if (g_signals.active) {
    ::tcsetattr(g_signals.input, TCSANOW, &g_signals.raw);
    write_quietly(g_signals.output, g_signals.reenter.data(), g_signals.reenter_length);
  }
  g_continued = 1;
  wake_up();
}

// SIGTERM, SIGHUP, SIGINT, SIGQUIT and crashes: put the terminal back, then
// let the signal do what it does by default.
void on_ending_signal(int signal_number) {
  put_back_terminal();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// A stop from outside (Ctrl+Z is a key here, so only kill -TSTP): give the
// terminal back while stopped and take it again on continuing.
void on_stop(int) {
  const int saved = errno;
  put_back_terminal();
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);
  // Continued.
  struct sigaction again {};
  again.sa_handler = on_stop;
  sigemptyset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
  take_terminal_again();
  errno = saved;
}

void on_resize(int) {
  g_resized = 1;
  wake_up();
}

void on_continue(int) {
  const int saved = errno;
  take_terminal_again();
  errno = saved;
}

void copy_into(std::array<char, 256>& to, std::size_t& length, const std::string& from) {
  length = std::min(from.size(), to.size());
  std::memcpy(to.data(), from.data(), length);
}

bool is_linux_console(const char* term) { return term != nullptr && std::strcmp(term, "linux") == 0; }

}  // namespace

Terminal::Terminal(const TerminalOptions& options, int input, int output)
    : options_(options),
      input_(input),
      output_(output),
      renderer_(colour_mode_from_env(std::getenv("TERM"), std::getenv("COLORTERM")), options.blink),
      start_(std::chrono::steady_clock::now()) {
  osc_colours_ = !is_linux_console(std::getenv("TERM"));
  renderer_.set_osc11(osc_colours_);
}

std::unique_ptr<Terminal> Terminal::open(const TerminalOptions& options, std::string& error) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    error = "needs a terminal: standard input and output must both be one";
    return nullptr;
  }
  std::unique_ptr<Terminal> terminal(new Terminal(options, STDIN_FILENO, STDOUT_FILENO));
  if (::tcgetattr(terminal->input_, &terminal->original_) != 0) {
    error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
    return nullptr;
  }
  terminal->enter();
  terminal->query_start_state();
  return terminal;
}

std::unique_ptr<Terminal> Terminal::resume(const TerminalOptions& options, const HandOff& handed, std::string& error) {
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
  terminal->original_background_ = handed.original_background;
  terminal->renderer_.set_original_background(handed.original_background);
  terminal->enter();
  terminal->display_cursor_ = handed.console.cursor();
  if (!handed.unread_bytes.empty()) terminal->decoder_.feed(handed.unread_bytes, terminal->decoded_);
  return terminal;
}

Terminal::~Terminal() { restore(); }

void Terminal::enter() {
  termios raw = original_;
  // No echo, no line editing, no signals from keys (Ctrl+C, Ctrl+\ and
  // Ctrl+Z are keys), no flow control (Ctrl+S, Ctrl+Q are keys), no CR/NL
  // translation (Enter is 13), no output processing.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW, never TCSAFLUSH: keys typed ahead must stay.
  ::tcsetattr(input_, TCSANOW, &raw);

  g_signals.input = input_;
  g_signals.output = output_;
  g_signals.original = original_;
  g_signals.raw = raw;
  copy_into(g_signals.restore, g_signals.restore_length, std::string(kLeaveModes) + background_restore());
  g_signals.reenter_length = kEnterModes.size();
  std::memcpy(g_signals.reenter.data(), kEnterModes.data(), g_signals.reenter_length);
  g_signals.active = true;
  install_signal_handlers();

  write_out(std::string(kEnterModes));
  update_size();
  renderer_.invalidate();
}

void Terminal::install_signal_handlers() {
  if (g_signals.wake[0] < 0) {
    if (::pipe2(g_signals.wake, O_CLOEXEC | O_NONBLOCK) != 0) g_signals.wake[0] = g_signals.wake[1] = -1;
  }
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_ending_signal;
  for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(s, &action, nullptr);
  action.sa_flags = SA_RESETHAND;
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(s, &action, nullptr);
  action.sa_flags = SA_RESTART;
  action.sa_handler = on_resize;
  sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = on_continue;
  sigaction(SIGCONT, &action, nullptr);
  action.sa_handler = on_stop;
  sigaction(SIGTSTP, &action, nullptr);
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
}

// Asks for the background colour (to give it back at the end) and the
// cursor position (the console takes it over), then waits for the answer to
// a device-attributes request, which every terminal sends and which comes
// last. Keys typed meanwhile stay queued.
void Terminal::query_start_state() {
  std::string queries;
  if (osc_colours_) queries += "\x1b]11;?\x1b\\";
  queries += "\x1b[6n\x1b[c";
  write_out(queries);
  decoder_.expect_cursor_report(true);
  const auto deadline = std::chrono::steady_clock::now() + kReplyTimeout;
  std::vector<TerminalReply> replies;
  bool answered = false;
  while (!answered && !dead_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{input_, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    std::array<std::uint8_t, 512> buffer{};
    const ssize_t n = ::read(input_, buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      dead_ = true;
      break;
    }
    replies.clear();
    decoder_.feed(std::span(buffer.data(), static_cast<std::size_t>(n)), decoded_, &replies);
    for (const TerminalReply& reply : replies) {
      switch (reply.kind) {
        case TerminalReply::Kind::kCursorPosition:
          display_cursor_ = console::Position{reply.row, reply.column};
          decoder_.expect_cursor_report(false);
          break;
        case TerminalReply::Kind::kBackground:
          original_background_ = reply.text;
          break;
        case TerminalReply::Kind::kOther:
          if (!reply.text.empty() && reply.text.back() == 'c') answered = true;
          break;
      }
    }
  }
  decoder_.expect_cursor_report(false);
  renderer_.set_original_background(original_background_);
  copy_into(g_signals.restore, g_signals.restore_length, std::string(kLeaveModes) + background_restore());
}

std::string Terminal::background_restore() const {
  if (!osc_colours_) return "";
  // The background the terminal reported, or its own default.
  return original_background_.empty() ? "\x1b]111\x1b\\" : "\x1b]11;" + original_background_ + "\x1b\\";
}

void Terminal::attach(console::Console& console) {
  console_ = &console;
}

console::Position Terminal::display_cursor() const { return display_cursor_; }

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

bool Terminal::size_fits() const { return rows_ >= console::kRows && columns_ >= console::kColumns; }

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

bool Terminal::blink_visible() const {
  if (options_.blink != BlinkMode::kSelf) return true;
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  return (elapsed / kBlinkPhase) % 2 == 0;
}

void Terminal::present() {
  if (console_ == nullptr) return;
  if (!size_fits()) {
    if (!showing_too_small_) {
      write_out(renderer_.too_small(rows_, columns_));
      showing_too_small_ = true;
    }
    return;
  }
  if (showing_too_small_) {
    showing_too_small_ = false;
    renderer_.invalidate();
  }
  write_out(renderer_.frame(*console_, blink_visible()));
}

void Terminal::handle_signals() {
  if (g_resized != 0 || g_continued != 0) {
    g_resized = 0;
    g_continued = 0;
    // Terminals re-wrap or clear their screen on resize: paint it all again.
    update_size();
    renderer_.invalidate();
    showing_too_small_ = false;
    present();
  }
}

bool Terminal::wait_for_keys(std::vector<std::uint8_t>& keys) {
  present();
  auto last_byte = std::chrono::steady_clock::now();
  bool phase = blink_visible();
  // The console does not change while the program waits.
  const bool blinking = options_.blink == BlinkMode::kSelf && console_ != nullptr && renderer_.has_blinking_cells(*console_);
  for (;;) {
    if (!decoded_.empty()) {
      keys.insert(keys.end(), decoded_.begin(), decoded_.end());
      decoded_.clear();
      return true;
    }
    if (dead_) return false;
    handle_signals();

    const auto now = std::chrono::steady_clock::now();
    int timeout_ms = -1;
    if (decoder_.pending()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(last_byte + kEscapeTimeout - now);
      timeout_ms = static_cast<int>(std::max<std::int64_t>(0, left.count()));
    }
    if (blinking && size_fits()) {
      const auto elapsed = now - start_;
      const auto next = kBlinkPhase * (elapsed / kBlinkPhase + 1);
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - elapsed);
      const int blink_ms = static_cast<int>(std::max<std::int64_t>(1, left.count()));
      timeout_ms = timeout_ms < 0 ? blink_ms : std::min(timeout_ms, blink_ms);
    }

    std::array<pollfd, 2> fds{};
    // While the terminal is too small no key is read; a hang-up is still seen.
    fds[0] = pollfd{input_, static_cast<short>(size_fits() ? POLLIN : 0), 0};
    fds[1] = pollfd{g_signals.wake[0], POLLIN, 0};
    const int ready = ::poll(fds.data(), g_signals.wake[0] >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0 && fds[1].revents != 0) {
      std::array<char, 64> drain{};
      while (::read(g_signals.wake[0], drain.data(), drain.size()) > 0) {
      }
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      std::array<std::uint8_t, 4096> buffer{};
      const ssize_t n = ::read(input_, buffer.data(), buffer.size());
      if (n > 0) {
        decoder_.feed(std::span(buffer.data(), static_cast<std::size_t>(n)), decoded_);
        last_byte = std::chrono::steady_clock::now();
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        dead_ = true;  // end of input: no key can come any more
        continue;
      }
    }
    if (decoder_.pending() && std::chrono::steady_clock::now() - last_byte >= kEscapeTimeout) {
      decoder_.flush(decoded_);
    }
    if (blinking && size_fits() && blink_visible() != phase) {
      phase = blink_visible();
      present();
    }
  }
}

void Terminal::restore() {
  if (restored_) return;
  restored_ = true;
  std::string bytes;
  if (console_ != nullptr && size_fits()) {
    // The last picture stays on the terminal, blinking cells shown; the
    // cursor is shown at the console's cursor and the background put back.
    bytes += renderer_.frame(*console_, true);
    bytes += renderer_.leave(*console_);
  } else {
    bytes += background_restore();
  }
  bytes += kLeaveModes;
  write_out(bytes);
  g_signals.active = false;
  ::tcsetattr(input_, TCSADRAIN, &original_);
}

HandOff Terminal::prepare_hand_off() {
  if (console_ != nullptr && size_fits()) write_out(renderer_.frame(*console_, true));
  HandOff handed;
  handed.original_settings = original_;
  handed.have_original_settings = true;
  handed.original_background = original_background_;
  return handed;
}

}  // namespace terminal
