#include "session/module_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "console/errors.h"
#include "host/hand_over.h"
#include "host/module_loader.h"

namespace session {

namespace {

using console::raise_error;

// The group of the module running now, killed at a normal exit of the
// program that did not end it.
std::atomic<pid_t> live_group{0};

void kill_live_group() {
  const pid_t group = live_group.exchange(0);
  if (group > 0) kill(-group, SIGKILL);
}

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) return static_cast<int>(fd);
#endif
  return -1;
}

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
[[noreturn]] void become_module(pid_t parent, int master, int slave, int report, const std::string& path,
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

}  // namespace

ModuleProcess::ModuleProcess(pid_t pid) : pid_(pid), pidfd_(open_pidfd(pid)) {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(kill_live_group); });
  live_group = pid;
}

ModuleProcess::~ModuleProcess() {
  if (!group_ended_) end(std::chrono::milliseconds(0));
  if (pidfd_ >= 0) close(pidfd_);
}

bool ModuleProcess::check_ended() {
  if (ended_) return true;
  int wait_status = 0;
  pid_t done;
  do {
    done = waitpid(pid_, &wait_status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == 0) return false;
  ended_ = true;
  if (done < 0) {
    status_ = 1;  // reaped by someone else: nothing more to know
  } else if (WIFEXITED(wait_status)) {
    status_ = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    status_ = 128 + WTERMSIG(wait_status);
  } else {
    status_ = 1;
  }
  return true;
}

void ModuleProcess::hang_up() {
  if (!group_ended_) kill(-pid_, SIGHUP);
}

bool ModuleProcess::group_gone() {
  // The module itself counts while it is a zombie: reaped first.
  if (group_ended_) return true;
  return check_ended() && kill(-pid_, 0) != 0 && errno == ESRCH;
}

void ModuleProcess::end(std::chrono::milliseconds grace) {
  if (group_ended_) return;
  hang_up();
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (!group_gone() && std::chrono::steady_clock::now() < deadline) {
    if (!ended_ && pidfd_ >= 0) {
      pollfd fd{pidfd_, POLLIN, 0};
      poll(&fd, 1, 10);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (!group_gone()) kill(-pid_, SIGKILL);
  while (!ended_) {
    int wait_status = 0;
    const pid_t done = waitpid(pid_, &wait_status, 0);
    if (done < 0 && errno == EINTR) continue;
    if (done == pid_) {
      ended_ = true;
      status_ = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                : WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status)
                                           : 1;
    } else {
      ended_ = true;
      status_ = 1;
    }
  }
  group_ended_ = true;
  pid_t expected = pid_;
  live_group.compare_exchange_strong(expected, 0);
}

StartedModule start_on_pseudo_terminal(const std::string& path, const console::HandOverState& state) {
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
  if (pid == 0) become_module(parent, master, slave, report[1], path, state);
  close(slave);
  close(report[1]);
  if (pid < 0) {
    close(master);
    close(report[0]);
    raise_error(console::code::kOutOfMemory);
  }
  auto module = std::make_unique<ModuleProcess>(pid);
  int code = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &code, sizeof code);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof code)) {
    // Checked and refused, or not started: reported as the terminal does.
    close(master);
    module->end(kHangUpGrace);
    raise_error(code);
  }
  return StartedModule{master, std::move(module)};
}

}  // namespace session
