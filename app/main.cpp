// drevakosh: the opening of DREVA KOSH in the terminal.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "console/run_program.h"
#include "host/module_loader.h"
#include "host/startup_checks.h"
#include "host/system_clock.h"
#include "terminal/terminal.h"
#include "script/script.h"
#include "version.h"

namespace {

constexpr const char* kUsage =
    "Usage: drevakosh [--blink=self|terminal|off] [--colors=truecolor|256|16]\n"
    "Plays the opening of DREVA KOSH in this terminal (at least 80 x 25).\n"
    "\n"
    "  --blink=self        draw blinking text at the original rate (default)\n"
    "  --blink=terminal    leave blinking to the terminal\n"
    "  --blink=off         show blinking text steadily\n"
    "  --colors=truecolor  24-bit colours: the exact palette\n"
    "  --colors=256        the nearest colours of the 256-colour palette\n"
    "  --colors=16         the terminal's own 16 colours, as its theme has them\n"
    "                      (default: chosen from TERM, COLORTERM, STY and TMUX)\n"
    "  --help              show this help\n"
    "  --version           show the version\n"
    "\n"
    "Keys: any key goes on; Q on the notice screen ends; at the menu Y plays\n"
    "the introduction, N starts the game (DREVAV4.DAT in this directory),\n"
    "C shows the distribution notice and T the colour test.\n";

// Options are extras: without any the program behaves as the original.
// Returns false with a message for a bad one; `done` when it was --help or
// --version.
bool parse_options(int argc, char** argv, terminal::TerminalOptions& options, bool& done) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      done = true;
    } else if (arg == "--version") {
      std::printf("drevakosh %s (DREVA KOSH \xC3\x9F" "ETA Ver 0.04)\n", drevakosh::kVersion);
      done = true;
    } else if (arg == "--blink=self") {
      options.blink = terminal::BlinkMode::kSelf;
    } else if (arg == "--blink=terminal") {
      options.blink = terminal::BlinkMode::kTerminal;
    } else if (arg == "--blink=off") {
      options.blink = terminal::BlinkMode::kOff;
    } else if (arg == "--colors=truecolor") {
      options.colours = terminal::ColourMode::kTrueColour;
    } else if (arg == "--colors=256") {
      options.colours = terminal::ColourMode::k256;
    } else if (arg == "--colors=16") {
      options.colours = terminal::ColourMode::k16;
    } else {
      std::fprintf(stderr, "drevakosh: unknown option '%s' (try --help)\n", argv[i]);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  terminal::TerminalOptions options;
  bool done = false;
  if (!parse_options(argc, argv, options, done)) return 2;
  if (done) return 0;

  // The machine checks come before anything is shown; a refusal is the
  // program's own end, with status 0 and no line end.
  if (const auto refusal = host::startup_refusal()) {
    std::fputs(refusal->c_str(), stdout);
    return 0;
  }

  std::string error;
  auto terminal = terminal::Terminal::open(options, error);
  if (!terminal) {
    std::fprintf(stderr, "drevakosh: %s\n", error.c_str());
    return 2;
  }

  host::SystemClock clock;
  host::ExecLoader loader(*terminal);
  console::RunSettings settings;
  settings.start.display_cursor = terminal->display_cursor();
  console::run_program({*terminal, clock, loader}, script::run, settings);
  return 0;
}
