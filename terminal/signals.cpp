#include "terminal/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <string>

namespace terminal::signals {
namespace {

constexpr char kCancel = '\x18';  // CAN: ends any unfinished control sequence

// Everything a handler reads. Made once and never freed, so that a signal
// during the program's own exit still finds it.
struct Held {
  int input = -1;
  int output = -1;
  termios original{};
  std::array<std::string, 2> restores;
  int wake[2] = {-1, -1};  // self-pipe: resizes and continues wake the wait
};

Held* g_held = nullptr;
std::atomic<int> g_current{0};        // the restore a handler writes
std::atomic<bool> g_holding{false};   // the terminal is the program's
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "handlers read these atomics");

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

// The prepared restore, then the settings from before the take-over.
void put_back_terminal() {
  if (!g_holding.load()) return;
  const std::string& restore = g_held->restores[static_cast<std::size_t>(g_current.load())];
  write_quietly(g_held->output, restore.data(), restore.size());
  ::tcsetattr(g_held->input, TCSANOW, &g_held->original);
}

void wake_up() {
  if (g_held == nullptr || g_held->wake[1] < 0) return;
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(g_held->wake[1], &byte, 1);
}

// SIGTERM, SIGHUP, SIGINT, SIGQUIT and crashes: put the terminal back, then
// let the signal do what it does by default.
void on_ending_signal(int signal_number) {
  put_back_terminal();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void on_stop(int);

void catch_stop() {
  struct sigaction action {};
  action.sa_handler = on_stop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
}

// A stop from outside (Ctrl+Z is a key here, so only kill -TSTP): give the
// terminal back and stop. Once continued (or at once, where the system
// discards the stop, as for a process group no shell controls), the session
// takes the terminal again at its next wait.
void on_stop(int) {
  const int saved = errno;
  put_back_terminal();
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);
  catch_stop();
  g_continued = 1;
  wake_up();
  errno = saved;
}

void on_resize(int) {
  const int saved = errno;
  g_resized = 1;
  wake_up();
  errno = saved;
}

void on_continue(int) {
  const int saved = errno;
  g_continued = 1;
  wake_up();
  errno = saved;
}

void install_handlers() {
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
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
  catch_stop();
}

}  // namespace

void hold(int input, int output, const termios& original) {
  g_holding.store(false);
  if (g_held == nullptr) {
    g_held = new Held;
    if (::pipe2(g_held->wake, O_CLOEXEC | O_NONBLOCK) != 0) g_held->wake[0] = g_held->wake[1] = -1;
    install_handlers();
  }
  g_held->input = input;
  g_held->output = output;
  g_held->original = original;
  set_restore({});
  g_holding.store(true);
}

void set_restore(std::string_view bytes) {
  if (g_held == nullptr) return;
  const int spare = 1 - g_current.load();
  std::string& restore = g_held->restores[static_cast<std::size_t>(spare)];
  restore.clear();
  if (!bytes.empty()) {
    restore.assign(1, kCancel);
    restore.append(bytes);
  }
  g_current.store(spare);
}

void release() { g_holding.store(false); }

int wake_descriptor() { return g_held != nullptr ? g_held->wake[0] : -1; }

Events take_events(bool woken) {
  // A handler sets its flag before it writes the wake-up: bytes written
  // after this drain make the descriptor readable for the next wait.
  if ((woken || g_resized != 0 || g_continued != 0) && g_held != nullptr && g_held->wake[0] >= 0) {
    std::array<char, 64> drain{};
    while (::read(g_held->wake[0], drain.data(), drain.size()) > 0) {
    }
  }
  Events events;
  // Cleared before they are acted on: a signal from now on is seen next time.
  if (g_resized != 0) {
    g_resized = 0;
    events.resized = true;
  }
  if (g_continued != 0) {
    g_continued = 0;
    events.continued = true;
  }
  return events;
}

}  // namespace terminal::signals
