// The hand-over in the window: the module starts on a pseudo-terminal of
// 80 x 25 with the console, the keyboard and the keys typed ahead as the
// terminal program hands them over, and the window goes on showing its
// screen and typing into it until the module ends or the window is closed.
#pragma once

#include <string>

#include "console/program_control.h"
#include "window/window.h"

namespace window {

// Thrown once a started module has ended; the program ends with its exit
// status (128 + the signal for a module ended by a signal).
struct ModuleEnded {
  int status = 0;
};

class PtyLoader : public console::ModuleLoader {
 public:
  explicit PtyLoader(Window& window) : window_(&window) {}

  // Opens and checks the module as the terminal's loader does, and starts
  // it. A module that cannot be started comes back as RuntimeError with the
  // code of what went wrong; one that started ends in ModuleEnded.
  void hand_over(const std::string& path, const console::HandOverState& state) override;

 private:
  Window* window_;
};

}  // namespace window
