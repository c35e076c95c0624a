/*
 * Keeps one module child that leads its own process group: the constructor stores the group in an
 * atomic that an exit hook kills, check_ended reaps the module without blocking, and end hangs the
 * group up, waits out a grace, kills what is left and reaps. ended_ turns true once the module is
 * reaped, group_ended_ once end has finished, after which hang_up, group_gone and end do nothing.
 */
#include "window/module_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace window {

namespace {

// The group of the module running now, killed at a normal exit of the
// program that did not end it.
std::atomic<pid_t> live_group{0};

void kill_live_group() {
  const pid_t group = live_group.exchange(0);
  // The exchange empties the slot, so a later call finds 0 and kills nothing; the negative pid
  // sends to the whole group.
  if (group > 0) kill(-group, SIGKILL);
}

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  // Without the call in the headers, or where the kernel refuses it, -1 is returned and end waits
  // in 10 ms sleeps instead of polling.
  const long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) return static_cast<int>(fd);
#endif
  return -1;
}

}  // namespace

ModuleProcess::ModuleProcess(pid_t pid) : pid_(pid), pidfd_(open_pidfd(pid)) {
  static std::once_flag registered;
  // call_once registers the hook only once however many modules are started; the store below
  // overwrites, so at exit only the latest module's group is killed.
  std::call_once(registered, [] { std::atexit(kill_live_group); });
  live_group = pid;
}

ModuleProcess::~ModuleProcess() {
  // A zero grace means the hang-up is followed at once by SIGKILL of anything left, then a
  // blocking reap.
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
    // For example a module killed by SIGKILL (9) gives 137.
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
  // Signal 0 only probes the group; ESRCH means no process of it is left.
  return check_ended() && kill(-pid_, 0) != 0 && errno == ESRCH;
}

void ModuleProcess::end(std::chrono::milliseconds grace) {
  if (group_ended_) return;
  hang_up();
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (!group_gone() && std::chrono::steady_clock::now() < deadline) {
    // The pidfd wakes the poll when the module ends; after that, or with no pidfd, only the rest
    // of the group is waited on, by sleeping.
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
    // Any failure other than EINTR (the module reaped elsewhere) still ends the loop, with status
    // 1.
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
  // Cleared only if it still names this module, so a newer module's group stays for the exit hook.
  live_group.compare_exchange_strong(expected, 0);
}

}  // namespace window
