// drevakosh-window: the opening of DREVA KOSH in a window of its own, with
// the exact picture.
#include <cstdio>
#include <string>
#include <vector>

#include "console/program_control.h"
#include "console/runtime.h"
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
    std::fprintf(stderr, "drevakosh-window: %s\n", e.what());
    return 2;
  }
  if (options.help) {
    std::fputs(window::window_help().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("drevakosh-window %s (DREVA KOSH \xC3\x9F" "ETA Ver 0.04)\n", drevakosh::kVersion);
    return 0;
  }

  // The machine checks come before anything is shown; a refusal is the
  // program's own end, with status 0 and no line end.
  if (const auto refusal = host::startup_refusal()) {
    std::fputs(refusal->c_str(), stdout);
    return 0;
  }

  std::string error;
  auto window = window::Window::open(options, error);
  if (!window) {
    std::fprintf(stderr, "drevakosh-window: %s\n", error.c_str());
    return 1;
  }

  host::SystemClock clock;
  window::PtyLoader loader(*window, options.exit_on_end);
  console::Runtime rt(*window, clock, loader);
  window->attach(rt.console(), &rt.keyboard());
  window->play_keys(options.keys);
  rt.start_program();

  try {
    script::run(rt);
  } catch (const console::ProgramEnd&) {
  } catch (const console::RuntimeError& e) {
    // As on the terminal: the border back to black and the report on the
    // screen, which stays until a key or the window's close.
    rt.console().set_border_colour(0);
    console::write_error_report(rt.console(), e);
    std::vector<std::uint8_t> key;
    window->wait_for_keys(key);
  } catch (const window::ModuleEnded& ended) {
    return ended.status;
  }
  return 0;
}
