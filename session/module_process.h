// A module started in a session and process group of its own, watched
// without blocking and ended whole: the module and whatever it leaves
// behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>

#include "console/program_control.h"

namespace session {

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

// A module running on a pseudo-terminal of its own: the terminal's master
// side (the caller's to close) and the process.
struct StartedModule {
  int master = -1;
  std::unique_ptr<ModuleProcess> process;
};

// Starts the module of `path` on a new pseudo-terminal of 80 x 25 that
// becomes its controlling terminal, checked and started by the terminal's
// own loader in a child process, so that the hand-over is the terminal
// program's: the console, the keyboard's lock state and the keys queued
// reach the module as they would there. A module that cannot be started
// comes back as RuntimeError with the code of what went wrong, as the
// terminal reports it.
StartedModule start_on_pseudo_terminal(const std::string& path, const console::HandOverState& state);

}  // namespace session
