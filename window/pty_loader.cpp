#include "window/pty_loader.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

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
#include "window/vterm_console.h"

namespace window {

namespace {

using console::raise_error;

// How long a module gets to end after its terminal hung up.
constexpr std::chrono::seconds kHangUpGrace{2};
// How often keys that did not fit into the terminal are tried again.
constexpr std::chrono::milliseconds kRetryWrite{20};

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
[[noreturn]] void start_module(int master, int slave, int report, const std::string& path,
                               const console::HandOverState& state) {
  close(master);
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

// Reads what the module writes, on a thread of its own, and wakes the
// window's wait whenever something came.
class PtyReader {
 public:
  PtyReader(int fd, Window& window) : fd_(fd), window_(&window) {
    if (pipe2(stop_.data(), O_CLOEXEC) != 0) stop_ = {-1, -1};
    thread_ = std::thread([this] { run(); });
  }
  ~PtyReader() {
    if (stop_[1] >= 0) {
      const char byte = 0;
      [[maybe_unused]] const ssize_t n = write(stop_[1], &byte, 1);
    }
    thread_.join();
    for (int fd : stop_) {
      if (fd >= 0) close(fd);
    }
  }
  PtyReader(const PtyReader&) = delete;
  PtyReader& operator=(const PtyReader&) = delete;

  // Appends what came since the last call; true once the terminal has no
  // writer left (the module has ended).
  bool take(std::string& out) {
    std::lock_guard lock(mutex_);
    out += buffer_;
    buffer_.clear();
    return ended_;
  }

 private:
  void run() {
    std::array<char, 16384> chunk{};
    for (;;) {
      std::array<pollfd, 2> fds{pollfd{fd_, POLLIN, 0}, pollfd{stop_[0], POLLIN, 0}};
      const int ready = poll(fds.data(), stop_[0] >= 0 ? 2 : 1, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || fds[1].revents != 0) return;
      const ssize_t n = read(fd_, chunk.data(), chunk.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      {
        std::lock_guard lock(mutex_);
        if (n > 0) {
          buffer_.append(chunk.data(), static_cast<std::size_t>(n));
        } else {
          ended_ = true;  // EIO: every holder of the terminal closed it
        }
      }
      window_->wake();
      if (n <= 0) return;
    }
  }

  int fd_;
  Window* window_;
  std::array<int, 2> stop_{-1, -1};
  std::mutex mutex_;
  std::string buffer_;
  bool ended_ = false;
  std::thread thread_;
};

// The status the program ends with for a module's wait status.
int exit_status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 1;
}

// Waits for the module to end; after a hang-up it gets kHangUpGrace, then
// it is killed.
int reap(pid_t pid, bool hung_up) {
  int status = 0;
  if (hung_up) {
    const auto deadline = std::chrono::steady_clock::now() + kHangUpGrace;
    while (std::chrono::steady_clock::now() < deadline) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) return exit_status_of(status);
      if (done < 0 && errno != EINTR) return 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
  }
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  return exit_status_of(status);
}

// Shows the module's screen and types into its terminal until the module
// ends or the window is closed. Returns the module's exit status.
int run_session(Window& window, int master, pid_t pid, const console::HandOverState& state) {
  VtermConsole screen(state.console);
  window.attach(screen.console(), nullptr);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  bool ended = false;
  {
    PtyReader reader(master, window);
    std::string outbox;  // bytes for the module not yet written
    // Keys of --keys still to come are typed into the module.
    for (std::uint8_t key : window.take_played_keys(state.flags)) outbox += terminal_bytes_of_key(key);
    std::string output;
    while (!ended) {
      std::vector<std::uint8_t> keys;
      const auto at_most = outbox.empty() ? std::nullopt : std::optional(kRetryWrite);
      if (window.wait(keys, at_most) == Window::Wake::kClosed) break;
      for (std::uint8_t key : keys) outbox += terminal_bytes_of_key(key);
      output.clear();
      ended = reader.take(output);
      screen.feed(output);
      outbox += screen.take_replies();
      while (!outbox.empty()) {
        const ssize_t n = write(master, outbox.data(), outbox.size());
        if (n > 0) {
          outbox.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
          continue;
        } else {
          if (n < 0 && errno != EAGAIN) outbox.clear();  // no reader any more
          break;
        }
      }
    }
  }
  // Closing the window hangs the module's terminal up, as closing a
  // terminal window does.
  close(master);
  if (!ended) kill(pid, SIGHUP);
  return reap(pid, !ended);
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
  const pid_t pid = fork();
  if (pid == 0) start_module(master, slave, report[1], path, state);
  close(slave);
  close(report[1]);
  if (pid < 0) {
    close(master);
    close(report[0]);
    raise_error(console::code::kOutOfMemory);
  }
  int code = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &code, sizeof code);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof code)) {
    // Checked and refused, or not started: reported as the terminal does.
    close(master);
    reap(pid, false);
    raise_error(code);
  }
  throw ModuleEnded{run_session(*window_, master, pid, state)};
}

}  // namespace window
