// An example game module: what a hand-over to DREVAV4.DAT starts. It picks
// up the console, the keyboard and the terminal exactly as the opening left
// them, writes one line under the cursor in the colours it found, saying how
// many typed-ahead keys came with it and which, waits for a key (a key typed
// ahead answers at once), and ends as the opening's own end does: the
// terminal back in the settings it had before the first take-over, the
// cursor shown.
#include <cstdio>
#include <string>
#include <vector>

#include "console/errors.h"
#include "console/keyboard.h"
#include "console/run_program.h"
#include "console/screen.h"
#include "console/text_output.h"
#include "host/hand_over.h"
#include "terminal/terminal.h"

namespace {

// How many of the handed-over keys the line lists.
constexpr std::size_t kKeysShown = 8;

// The module's name: its data, up to the first line end; a default when it
// has none.
std::string module_title(const std::optional<std::vector<std::uint8_t>>& data) {
  std::string title;
  if (data) {
    for (std::uint8_t byte : *data) {
      if (byte == '\n' || byte == '\r') break;
      title.push_back(static_cast<char>(byte));
    }
  }
  return title.empty() ? "GAME MODULE" : title;
}

// "GAME MODULE: 2 KEY(S) HANDED OVER: 65 66", the keys as their codes.
std::string hand_over_line(const std::string& title, const std::vector<std::uint8_t>& keys) {
  std::string line = title + ": " + std::to_string(keys.size()) + " KEY(S) HANDED OVER";
  for (std::size_t i = 0; i < keys.size() && i < kKeysShown; ++i) {
    line += (i == 0 ? ": " : " ") + std::to_string(keys[i]);
  }
  if (keys.size() > kKeysShown) line += " ...";
  return line;
}

}  // namespace

int main() {
  const std::optional<host::HandOverRecord> handed = host::receive_hand_over();
  if (!handed) {
    std::fputs("drevakosh-game-module: start me through the hand-over of drevakosh (as DREVAV4.DAT)\n", stderr);
    return 2;
  }
  const auto data = host::receive_module_data();

  std::string error;
  auto terminal = terminal::Terminal::resume(terminal::TerminalOptions{}, *handed, error);
  if (!terminal) {
    std::fprintf(stderr, "drevakosh-game-module: %s\n", error.c_str());
    return 2;
  }
  console::Console console = handed->console;
  console::DisplayKeys keys(*terminal, console);
  console::Keyboard keyboard(keys);
  keyboard.resume(handed->flags, handed->queued_keys);

  const std::string line = hand_over_line(module_title(data), handed->queued_keys);
  console::new_line(console);
  console::print_text(console, std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
  try {
    keyboard.read_keys(1);
  } catch (const console::ProgramEnd&) {
    // No key can come any more: end all the same.
  }
  terminal->end(console, console::Ending::kProgramEnd);
  return 0;
}
