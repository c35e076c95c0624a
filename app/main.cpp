// drevakosh: the opening of DREVA KOSH in the terminal.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <span>
#include <utility>
#include <vector>

#include "command_line/arguments.h"
#include "command_line/game_keys.h"
#include "command_line/keys_option.h"
#include "console/key_notation.h"
#include "console/run_program.h"
#include "host/module_loader.h"
#include "host/startup_checks.h"
#include "host/system_clock.h"
#include "terminal/colours.h"
#include "terminal/terminal.h"
#include "script/script.h"
#include "version.h"

namespace {

// The help text lists the options and then appends two shared texts: the game keys and the
// notation for --keys.
std::string usage() {
  return std::string(
             "Usage: drevakosh [--blink=self|terminal|off] [--colors=truecolor|256|16]\n"
             "                 [--reader] [--keys KEYS]\n"
             "Plays the opening of DREVA KOSH in this terminal (at least 80 x 25).\n"
             "\n"
             "  --blink=self        draw blinking text at the original rate (default)\n"
             "  --blink=terminal    leave blinking to the terminal\n"
             "  --blink=off         show blinking text steadily\n"
             "  --colors=truecolor  24-bit colours: the exact palette\n"
             "  --colors=256        the nearest colours of the 256-colour palette\n"
             "  --colors=16         the terminal's own 16 colours, as its theme has them\n"
             "                      (default: chosen from TERM and its terminfo entry,\n"
             "                      COLORTERM, STY, TMUX and NO_COLOR; no colour at all\n"
             "                      for a terminal without colour or NO_COLOR set)\n"
             "  --reader            no picture: at each key wait the words new on the\n"
             "                      screen as plain lines, for a screen reader or a\n"
             "                      braille line (output may be a pipe or a file; keys\n"
             "                      still come from the terminal); chosen by itself\n"
             "                      where TERM is dumb or not set\n"
             "  --keys KEYS         keys played at start, one per key wait (see below);\n"
             "                      those left at the hand-over are typed ahead for the\n"
             "                      game\n"
             "  --help              show this help\n"
             "  --version           show the version\n"
             "\n"
             "Keys:\n") +
         command_line::kGameKeysHelp +
         "\n"
         "KEYS for --keys:\n" +
         console::kKeyNotationHelp;
}

// What the command line asks for: the options, or --help or --version.
struct CommandLine {
  // Filled by parse_command_line; main may still turn reader on afterwards when TERM cannot place
  // text.
  terminal::TerminalOptions options;
  // The bytes given with --keys; main moves them into the ListedKeys, so they are empty in line
  // after that.
  std::vector<std::uint8_t> keys;
  // Read from Arguments after the loop, not set inside it; main checks help before version, so
  // when both are given only the help is printed.
  bool help = false;
  bool version = false;
};

// Options are extras: without any the program behaves as the original.
// A bad one throws command_line::UsageError.
CommandLine parse_command_line(std::span<const std::string> args) {
  CommandLine line;
  command_line::Arguments arguments(args);
  while (arguments.next()) {
    // A non-option argument gets an empty name, which matches none of the branches below and so
    // reaches reject.
    const std::string& name = arguments.is_option() ? arguments.name() : std::string();
    if (name == "--blink") {
      // The value is looked up in the table of words; a repeated --blink is assigned again, so the
      // last one given wins.
      line.options.blink = command_line::choice<terminal::BlinkMode>(name, arguments.value(),
                                                                     {{"self", terminal::BlinkMode::kSelf},
                                                                      {"terminal", terminal::BlinkMode::kTerminal},
                                                                      {"off", terminal::BlinkMode::kOff}});
    } else if (name == "--colors") {
      line.options.colours = command_line::choice<terminal::ColourMode>(name, arguments.value(),
                                                                        {{"truecolor", terminal::ColourMode::kTrueColour},
                                                                         {"256", terminal::ColourMode::k256},
                                                                         {"16", terminal::ColourMode::k16}});
    } else if (name == "--reader") {
      // --reader is a flag, so no_value is called for it before it is set.
      arguments.no_value();
      line.options.reader = true;
    } else if (name == "--keys") {
      // Assigned, not appended: with two --keys options only the later list is played.
      line.keys = command_line::keys_value(arguments);
    } else {
      // Every argument that none of the branches above takes, whether an option or a bare word,
      // goes here.
      arguments.reject();
    }
  }
  // --help and --version are not in the chain above; their flags are taken from arguments once
  // every argument has been passed.
  line.help = arguments.help();
  line.version = arguments.version();
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  try {
    // argv[0], the program name, is left out of the arguments.
    line = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const command_line::UsageError& e) {
    std::fputs(command_line::usage_error_line("drevakosh", e).c_str(), stderr);
    return command_line::kUsageStatus;
  }
  if (line.help) {
    std::fputs(usage().c_str(), stdout);
    return 0;
  }
  if (line.version) {
    std::fputs(drevakosh::version_line("drevakosh").c_str(), stdout);
    return 0;
  }

  // When refuse_start says no, the program ends with status 0 before any terminal is opened.
  if (host::refuse_start()) return 0;

  // A terminal that cannot place text (an editor's shell buffer, a serial
  // line, a pipe) gets the words alone.
  const char* term = std::getenv("TERM");
  // True only when reader mode was not asked for, so the note below is printed only when TERM made
  // the choice.
  const bool reader_by_term = !line.options.reader && terminal::is_unnamed_terminal(term);
  if (reader_by_term) line.options.reader = true;

  std::string error;
  // On failure open returns an empty result and leaves the reason in error.
  auto terminal = terminal::Terminal::open(line.options, error);
  if (!terminal) {
    std::fprintf(stderr, "drevakosh: %s\n", error.c_str());
    return command_line::kFailureStatus;
  }
  if (reader_by_term) {
    // A null or empty TERM gives "TERM is not set"; any other TERM that led here is reported as
    // dumb.
    std::fprintf(stderr, "drevakosh: %s: reader mode, the screens' words as plain lines (as --reader)\n",
                 term == nullptr || *term == '\0' ? "TERM is not set" : "TERM is dumb");
  }

  host::SystemClock clock;
  host::ExecLoader loader(*terminal);
  console::ListedKeys listed(std::move(line.keys));
  console::ProgramSettings settings;
  // The program starts with whatever the terminal reports for display_cursor.
  settings.start.display_cursor = terminal->display_cursor();
  settings.listed = &listed;
  // The result of run_program is not used, so main returns 0 however the run ends.
  console::run_program({*terminal, clock, loader}, script::run, settings);
  return 0;
}
