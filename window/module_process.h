// A module started in a session and process group of its own, watched
// without blocking and ended whole: the module and whatever it leaves
// behind.
#pragma once

#include <sys/types.h>

#include <chrono>

namespace window {

// How long a module and what it left behind get to end after the hang-up
// before they are killed.
inline constexpr std::chrono::milliseconds kHangUpGrace{1000};

class ModuleProcess {
 public:
  // Takes over a child that made itself a session leader (its process
  // group is its pid). Until the group is ended, a normal exit of this
  // process (exit(), as on a lost display connection) kills it.
  explicit ModuleProcess(pid_t pid);
  // Ends the group if that has not been done (no grace).
  ~ModuleProcess();
  ModuleProcess(const ModuleProcess&) = delete;
  ModuleProcess& operator=(const ModuleProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Readable once the module has ended; -1 when the kernel gives none (then
  // check_ended is to be called now and then).
  int pidfd() const { return pidfd_; }

  // Reaps the module if it has ended, without waiting; true once it has.
  bool check_ended();
  // The status the program ends with for the module: its exit status, or
  // 128 + the signal that ended it. Valid once check_ended is true.
  int status() const { return status_; }

  // Sends the hang-up to the whole group.
  void hang_up();
  // Whether the module has ended (reaped) and no process of its group is
  // left, without waiting.
  bool group_gone();
  // Hangs the group up, waits up to `grace` for the module and every
  // process of its group to end, kills what is left and reaps the module.
  void end(std::chrono::milliseconds grace);

 private:

  pid_t pid_;
  int pidfd_ = -1;
  bool ended_ = false;
  bool group_ended_ = false;
  int status_ = 0;
};

}  // namespace window
