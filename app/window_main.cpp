// drevakosh-window: the opening of DREVA KOSH in a window of its own, with
// the exact picture.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line/arguments.h"
#include "console/run_program.h"
#include "host/startup_checks.h"
#include "host/system_clock.h"
#include "script/script.h"
#include "session/session.h"
#include "version.h"
#include "window/options.h"
#include "window/window.h"

int main(int argc, char** argv) {
  window::WindowOptions options;
  try {
    options = window::parse_window_options(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const command_line::UsageError& e) {
    std::fputs(command_line::usage_error_line("drevakosh-window", e).c_str(), stderr);
    return command_line::kUsageStatus;
  }
  if (options.help) {
    std::fputs(window::window_help().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(drevakosh::version_line("drevakosh-window").c_str(), stdout);
    return 0;
  }

  if (host::refuse_start()) return 0;

  std::string error;
  auto window = window::Window::open(options, error);
  if (!window) {
    std::fprintf(stderr, "drevakosh-window: %s\n", error.c_str());
    return command_line::kFailureStatus;
  }

  host::SystemClock clock;
  console::ListedKeys listed(options.keys);
  // The next module runs in the window, on a pseudo-terminal; the window's
  // waits are woken by what it writes.
  session::ModuleSession loader(*window, [&window] { window->wake(); });
  console::ProgramSettings settings;
  settings.listed = &listed;
  const console::ProgramResult result = console::run_program({*window, clock, loader}, script::run, settings);
  return result.ending == console::Ending::kHandOver ? result.handed_over.status : 0;
}
