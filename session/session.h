// The hand-over on a display of the program's own (a window): the module
// runs on a pseudo-terminal of 80 x 25 with the console, the keyboard and
// the keys typed ahead as the terminal program hands them over, and the
// display goes on showing its screen and typing into it until the module
// ends or the display does. The module is watched without blocking the
// display, and ended with everything it started.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "console/program_control.h"
#include "console/run_program.h"
#include "session/module_process.h"

namespace session {

class ModuleSession : public console::ModuleLoader {
 public:
  // `wake` ends a wait of the display from another thread.
  ModuleSession(console::Display& display, std::function<void()> wake)
      : display_(&display), wake_(std::move(wake)) {}
  // Waits until what the module left behind has ended.
  ~ModuleSession() override;
  ModuleSession(const ModuleSession&) = delete;
  ModuleSession& operator=(const ModuleSession&) = delete;

  // Opens and checks the module as the terminal's loader does, and starts
  // it. A module that cannot be started comes back as RuntimeError with the
  // code of what went wrong; one that started ends in console::HandedOver
  // with the module's exit status (128 + the signal for a module ended by a
  // signal, SIGHUP when the display ended first) and its last screen.
  void hand_over(const std::string& path, const console::HandOverState& state) override;

 private:
  console::Display* display_;
  std::function<void()> wake_;
  // The module once it has ended, while what it left behind gets its grace
  // after the hang-up on a thread of its own, and then is killed: whatever
  // the display does meanwhile (its last screen may stay until a key).
  std::unique_ptr<ModuleProcess> ended_;
  std::thread ending_;
};

}  // namespace session
