// The hand-over in the window: the module starts on a pseudo-terminal of
// 80 x 25 with the console, the keyboard and the keys typed ahead as the
// terminal program hands them over, and the window goes on showing its
// screen and typing into it until the module ends or the window is closed.
// The module is watched without blocking the window, and ended with
// everything it started.
#pragma once

#include <string>

#include "console/program_control.h"
#include "console/run_program.h"
#include "window/window.h"

namespace window {

class PtyLoader : public console::ModuleLoader {
 public:
  // With close_at_end the window closes as soon as the module has ended;
  // otherwise its last screen stays until a key or the window's close.
  // The listed keys not yet taken at the hand-over (may be null) are typed
  // into the module.
  PtyLoader(Window& window, console::ListedKeys* listed, bool close_at_end = false)
      : window_(&window), listed_(listed), close_at_end_(close_at_end) {}

  // Opens and checks the module as the terminal's loader does, and starts
  // it. A module that cannot be started comes back as RuntimeError with the
  // code of what went wrong; one that started ends in console::HandedOver,
  // with the module's exit status (128 + the signal for a module ended by
  // a signal).
  void hand_over(const std::string& path, const console::HandOverState& state) override;

 private:
  Window* window_;
  console::ListedKeys* listed_;
  bool close_at_end_;
};

}  // namespace window
