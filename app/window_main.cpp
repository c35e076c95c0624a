// drevakosh-window: the opening of DREVA KOSH in a window of its own, with
// the exact picture.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line/arguments.h"
#include "console/run_program.h"
#include "script/script.h"
#include "host/startup_checks.h"
#include "host/system_clock.h"
#include "version.h"
#include "window/options.h"
#include "window/pty_loader.h"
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
  window::PtyLoader loader(*window, &listed, options.exit_on_end);
  console::RunSettings settings;
  settings.listed = &listed;
  const console::ProgramResult result = console::run_program({*window, clock, loader}, script::run, settings);
  switch (result.ending) {
    case console::Ending::kRuntimeError: {
      // The report stays on the screen until a key or the window's close.
      std::vector<std::uint8_t> key;
      console::show_and_wait(*window, result.screen, key);
      return 0;
    }
    case console::Ending::kHandOver:
      return result.handed_over.status;
    default:
      return 0;
  }
}
