#include "window/pty_loader.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "console/errors.h"
#include "host/hand_over.h"
#include "host/module_loader.h"
#include "window/module_process.h"
#include "window/vterm_console.h"

namespace window {

namespace {

using console::raise_error;

// How often keys that did not fit into the terminal are tried again.
constexpr std::chrono::milliseconds kRetryWrite{20};
// The most output read ahead of the window: beyond it the module waits in
// its writes until the window has shown what came.
constexpr std::size_t kReadAhead = 64 * 1024;
// The most bytes owed to the module (keys, answers) kept while it does not
// read them.
constexpr std::size_t kOutboxLimit = 64 * 1024;
// After the module's end, what it wrote last is read until the terminal
// stays quiet this long, or this much more came (from what it left behind).
constexpr int kQuietAfterEndMs = 20;
constexpr std::size_t kMostAfterEnd = 256 * 1024;
// How often a module is looked at when the kernel gives no descriptor to
// watch it with.
constexpr int kCheckEndMs = 50;

// The terminal part of the hand-over, as the module's own terminal: the
// settings to give back at the end are the pseudo-terminal's own.
class PseudoTerminal : public host::HandOverSource {
 public:
  explicit PseudoTerminal(const termios& settings) : settings_(settings) {}
  host::HandOverRecord prepare_hand_over() override {
    host::HandOverRecord handed;
    handed.original_settings = settings_;
    handed.have_original_settings = true;
    return handed;
  }

 private:
  termios settings_;
};

// Marks every descriptor from 3 up to be closed when the module starts.
void close_others_on_exec() {
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  const long limit = std::min(sysconf(_SC_OPEN_MAX), 65536L);
  for (int fd = 3; fd < limit; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// The new process: the pseudo-terminal becomes its controlling terminal and
// its standard input and output, then the terminal's loader checks the
// module and starts it in place of this process. What went wrong comes back
// through `report` as an error code; success closes it unwritten.
[[noreturn]] void start_module(pid_t parent, int master, int slave, int report, const std::string& path,
                               const console::HandOverState& state) {
  close(master);
  // A window that goes away any way at all takes the module with it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  termios settings{};
  tcgetattr(slave, &settings);
  // Keys written before the module has set up its terminal are neither
  // echoed nor held for a line.
  termios raw = settings;
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
  if (slave > 2) close(slave);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The module's terminal renderer draws in exact colours and shows the
  // border as the default background.
  setenv("TERM", "xterm-256color", 1);
  setenv("COLORTERM", "truecolor", 1);
  close_others_on_exec();

  int code = console::code::kOutOfMemory;
  try {
    PseudoTerminal source(settings);
    host::ExecLoader loader(source);
    loader.hand_over(path, state);
  } catch (const console::RuntimeError& error) {
    code = error.code();
  } catch (...) {
  }
  [[maybe_unused]] const ssize_t written = write(report, &code, sizeof code);
  _exit(127);
}

// What the reader has seen.
struct ReaderState {
  bool output_ended = false;  // the terminal is read no more
  bool module_ended = false;  // reaped: module.status() holds its status
};

// Reads what the module writes, and watches for its end, on a thread of its
// own; wakes the window's wait whenever there is something new. It reads
// at most kReadAhead ahead of the window.
class PtyReader {
 public:
  PtyReader(int fd, ModuleProcess& module, Window& window) : fd_(fd), module_(&module), window_(&window) {
    control_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { run(); });
  }
  ~PtyReader() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    poke();
    thread_.join();
    if (control_ >= 0) close(control_);
  }
  PtyReader(const PtyReader&) = delete;
  PtyReader& operator=(const PtyReader&) = delete;

  // Appends what came since the last call.
  ReaderState take(std::string& out) {
    ReaderState state;
    bool was_full = false;
    {
      std::lock_guard lock(mutex_);
      was_full = buffer_.size() >= kReadAhead;
      out += buffer_;
      buffer_.clear();
      woken_ = false;
      state = state_;
    }
    if (was_full) poke();
    return state;
  }

 private:
  void poke() {
    if (control_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(control_, &one, sizeof one);
  }
  // Wakes the window once for everything new until it takes it.
  void wake_window() {
    {
      std::lock_guard lock(mutex_);
      if (woken_) return;
      woken_ = true;
    }
    window_->wake();
  }

  void run() {
    std::array<char, 16384> chunk{};
    std::size_t after_end = 0;
    for (;;) {
      bool room = false;
      ReaderState state;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        room = buffer_.size() < kReadAhead;
        state = state_;
      }
      std::array<pollfd, 3> fds{};
      nfds_t count = 0;
      int master_at = -1, pidfd_at = -1;
      if (control_ >= 0) fds[count++] = pollfd{control_, POLLIN, 0};
      if (!state.output_ended && room) {
        master_at = static_cast<int>(count);
        fds[count++] = pollfd{fd_, POLLIN, 0};
      }
      if (!state.module_ended && module_->pidfd() >= 0) {
        pidfd_at = static_cast<int>(count);
        fds[count++] = pollfd{module_->pidfd(), POLLIN, 0};
      }
      int timeout = -1;
      if (!state.module_ended && module_->pidfd() < 0) timeout = kCheckEndMs;
      if (state.module_ended && !state.output_ended && room) timeout = kQuietAfterEndMs;
      if (control_ < 0) timeout = timeout < 0 ? kCheckEndMs : std::min(timeout, kCheckEndMs);
      const int ready = poll(fds.data(), count, timeout);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (control_ >= 0 && (fds[0].revents & POLLIN) != 0) {
        std::uint64_t value = 0;
        [[maybe_unused]] const ssize_t n = read(control_, &value, sizeof value);
      }
      bool changed = false;
      if (!state.module_ended && (pidfd_at < 0 || fds[static_cast<std::size_t>(pidfd_at)].revents != 0) &&
          module_->check_ended()) {
        state.module_ended = true;
        changed = true;
      }
      if (master_at >= 0 && fds[static_cast<std::size_t>(master_at)].revents != 0) {
        const ssize_t n = read(fd_, chunk.data(), chunk.size());
        if (n > 0) {
          std::lock_guard lock(mutex_);
          buffer_.append(chunk.data(), static_cast<std::size_t>(n));
          if (state.module_ended) after_end += static_cast<std::size_t>(n);
          changed = true;
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
          state.output_ended = true;  // EIO: every holder of the terminal closed it
          changed = true;
        }
      } else if (ready == 0 && state.module_ended && !state.output_ended && room) {
        state.output_ended = true;  // quiet since the module's end
        changed = true;
      }
      if (state.module_ended && after_end >= kMostAfterEnd && !state.output_ended) {
        state.output_ended = true;
        changed = true;
      }
      if (changed) {
        {
          std::lock_guard lock(mutex_);
          state_ = state;
        }
        wake_window();
      }
    }
  }

  int fd_;
  ModuleProcess* module_;
  Window* window_;
  int control_ = -1;
  std::mutex mutex_;
  std::string buffer_;
  ReaderState state_;
  bool woken_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// Writes what it can of the bytes owed to the module without waiting;
// drops them when the terminal has no reader any more.
void write_some(int master, std::string& outbox) {
  while (!outbox.empty()) {
    const ssize_t n = write(master, outbox.data(), outbox.size());
    if (n > 0) {
      outbox.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n < 0 && errno != EAGAIN) outbox.clear();
      return;
    }
  }
}

void add_to_outbox(std::string& outbox, const std::string& bytes) {
  if (outbox.size() + bytes.size() <= kOutboxLimit) outbox += bytes;
}

// Shows the module's screen and types into its terminal until the module
// ends or the window is closed. After the module's end its last screen stays
// until a key or the window's close, unless the window is to close at once.
// Returns the module's exit status.
int run_session(Window& window, int master, ModuleProcess& module, const console::HandOverState& state,
                std::vector<std::uint8_t> listed_keys, bool close_at_end) {
  VtermConsole screen(state.console);
  // Shows the module's screen and waits for a key, a change of the blink,
  // the reader's call, or at most `at_most`.
  const auto show_module = [&](std::vector<std::uint8_t>& keys, std::optional<std::chrono::milliseconds> at_most) {
    const std::chrono::microseconds now = window.since_start();
    console::BlinkStep step = console::blink_step(screen.console(), now);
    if (at_most) {
      const std::chrono::microseconds limit = now + std::chrono::microseconds(*at_most);
      step.until = step.until ? std::min(*step.until, limit) : limit;
    }
    window.show(screen.console(), step.phase);
    return window.wait(keys, step.until);
  };
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  bool closed = false;
  {
    PtyReader reader(master, module, window);
    std::string outbox;  // bytes for the module not yet written
    // Keys of --keys still to come are typed into the module.
    for (std::uint8_t key : listed_keys) add_to_outbox(outbox, terminal_bytes_of_key(key));
    std::string output;
    bool hung_up = false;
    for (;;) {
      std::vector<std::uint8_t> keys;
      const auto at_most = outbox.empty() ? std::nullopt : std::optional(kRetryWrite);
      if (show_module(keys, at_most) == Window::Wake::kEnded) {
        closed = true;
        break;
      }
      for (std::uint8_t key : keys) add_to_outbox(outbox, terminal_bytes_of_key(key));
      output.clear();
      const ReaderState read = reader.take(output);
      screen.feed(output);
      add_to_outbox(outbox, screen.take_replies());
      if (read.output_ended) outbox.clear();
      write_some(master, outbox);
      // The module's own end ends the hand-over; what it left behind gets
      // the hang-up at once.
      if (read.module_ended && !hung_up) {
        module.hang_up();
        hung_up = true;
      }
      if (read.module_ended && read.output_ended) break;
    }
  }
  // Closing the window hangs the module's terminal up, as closing a
  // terminal window does.
  close(master);
  if (closed) {
    window.hide();
  } else {
    // The last screen, while what the module left behind gets its grace.
    const auto deadline = std::chrono::steady_clock::now() + kHangUpGrace;
    bool dismissed = close_at_end;
    while (!module.group_gone() && std::chrono::steady_clock::now() < deadline) {
      std::vector<std::uint8_t> keys;
      const Window::Wake wake = show_module(keys, kRetryWrite);
      if (wake == Window::Wake::kEnded) {
        closed = true;
        break;
      }
      if (wake == Window::Wake::kKeys) dismissed = true;
    }
    module.end(std::chrono::milliseconds(0));
    if (!closed && !dismissed) {
      std::vector<std::uint8_t> key;
      console::show_and_wait(window, screen.console(), key);
    }
  }
  module.end(kHangUpGrace);
  return module.status();
}

}  // namespace

void PtyLoader::hand_over(const std::string& path, const console::HandOverState& state) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = console::kRows;
  size.ws_col = console::kColumns;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) raise_error(host::file_error_code(errno));
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    const int error_number = errno;
    close(master);
    close(slave);
    raise_error(host::file_error_code(error_number));
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) start_module(parent, master, slave, report[1], path, state);
  close(slave);
  close(report[1]);
  if (pid < 0) {
    close(master);
    close(report[0]);
    raise_error(console::code::kOutOfMemory);
  }
  ModuleProcess module(pid);
  int code = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &code, sizeof code);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof code)) {
    // Checked and refused, or not started: reported as the terminal does.
    close(master);
    module.end(kHangUpGrace);
    raise_error(code);
  }
  std::vector<std::uint8_t> listed_keys;
  if (listed_ != nullptr) listed_keys = listed_->take_rest(state.flags);
  throw console::HandedOver{path, run_session(*window_, master, module, state, std::move(listed_keys), close_at_end_)};
}

}  // namespace window
