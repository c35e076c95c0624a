// A game module for the window's hand-over tests: it writes what it was
// handed and every key it reads to module.log in the current directory,
// shows one line on the screen, and ends with status 3 after reading "X".
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <span>
#include <string>

#include "console/errors.h"
#include "console/keyboard.h"
#include "console/run_program.h"
#include "console/screen.h"
#include "console/text_output.h"
#include "host/hand_over.h"
#include "terminal/terminal.h"

int main() {
  const std::optional<host::HandOverRecord> handed = host::receive_hand_over();
  if (!handed) return 2;
  std::ofstream log("module.log");
  log << "pid " << getpid() << "\n";
  log << "flags " << static_cast<int>(handed->flags.value) << "\n";
  log << "queued";
  for (std::uint8_t key : handed->queued_keys) log << ' ' << static_cast<int>(key);
  log << "\nborder " << handed->console.border_colour() << "\n";
  log << "terminal " << (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) ? "yes" : "no") << "\n" << std::flush;

  std::string error;
  auto display = terminal::Terminal::resume(terminal::TerminalOptions{}, *handed, error);
  if (!display) {
    log << "error " << error << "\n";
    return 2;
  }
  console::Console console = handed->console;
  console::DisplayKeys keys(*display, console);
  console::Keyboard keyboard(keys);
  keyboard.resume(handed->flags, handed->queued_keys);
  const std::string line = "RECORDING MODULE";
  console::new_line(console);
  console::print_text(console, std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
  log << "keys" << std::flush;
  try {
    for (;;) {
      const console::StringValue key = keyboard.read_keys(1);
      log << ' ' << static_cast<int>(key[0]) << std::flush;
      if (key[0] == 'X') break;
    }
  } catch (const console::ProgramEnd&) {
    log << " end";
  }
  log << "\n";
  display->end(console, console::Ending::kProgramEnd);
  return 3;
}
