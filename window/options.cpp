/*
 * Turns the window program's arguments into WindowOptions and builds its --help text.
 * parse_window_options walks the arguments with command_line::Arguments, and each recognised
 * option sets its one field of the options; the flags first call no_value, --scale and --keys read
 * a value, and anything unrecognised goes to reject. Help and version are read from the walker
 * only after the loop.
 */
#include "window/options.h"

#include "command_line/arguments.h"
#include "command_line/game_keys.h"
#include "command_line/keys_option.h"
#include "console/key_notation.h"

namespace window {

WindowOptions parse_window_options(std::span<const std::string> args) {
  WindowOptions options;
  command_line::Arguments arguments(args);
  while (arguments.next()) {
    // A non-option argument gets an empty name, which matches no option and so falls through to
    // reject.
    const std::string& name = arguments.is_option() ? arguments.name() : std::string();
    if (name == "--scale") {
      const std::string v = arguments.value();
      // whole_number is given kMaxScale as its bound, and the check below refuses an absent result
      // and anything under 1; for example "--scale 4" sets scale to 4, while "--scale x" throws
      // with the 1 to 16 range in the message.
      const auto n = command_line::whole_number(v, kMaxScale);
      if (!n || *n < 1) {
        throw command_line::UsageError("bad --scale '" + v + "': give a whole number from 1 to " + std::to_string(kMaxScale));
      }
      options.scale = static_cast<int>(*n);
    } else if (name == "--fullscreen") {
      // These flags carry no value, so each calls no_value before setting its field.
      arguments.no_value();
      options.fullscreen = true;
    } else if (name == "--aspect") {
      arguments.no_value();
      options.aspect = true;
    } else if (name == "--exit-on-end") {
      arguments.no_value();
      options.exit_on_end = true;
    } else if (name == "--speak") {
      arguments.no_value();
      options.speak = true;
    } else if (name == "--keys") {
      // keys_value takes the walker itself and yields the bytes the program will read, stored for
      // play at start.
      options.keys = command_line::keys_value(arguments);
    } else {
      // Every argument not matched above, option or not, ends here.
      arguments.reject();
    }
  }
  // Taken after every argument has been walked, so a bad argument anywhere throws before help or
  // version is reported.
  options.help = arguments.help();
  options.version = arguments.version();
  return options;
}

// The text is joined from literal pieces and the shared kGameKeysHelp and kKeyNotationHelp; the
// std::string wrappers make + work with those constants. The range "1-16" written here is
// kMaxScale's and has to change with it.
std::string window_help() {
  return std::string(
             "Usage: drevakosh-window [OPTIONS]\n"
             "Plays the opening of DREVA KOSH in a window of its own, with the\n"
             "original 9x16 font, colours, border and blinking, scaled by whole numbers.\n"
             "\n"
             "Options:\n"
             "  --scale N        N screen pixels for each picture pixel (1-16); default:\n"
             "                   the largest that keeps the window within 80 % of the\n"
             "                   desktop's height\n"
             "  --fullscreen     start on the whole screen (Alt+Enter switches)\n"
             "  --aspect         show the text area on a 4:3 shape, as a monitor of the\n"
             "                   time did, with the columns or the rows enlarged by a\n"
             "                   whole number (N of --scale) and the other smoothed\n"
             "  --keys KEYS      keys played at start, one per key wait (see below); those\n"
             "                   left at the hand-over are typed ahead for the game\n"
             "  --exit-on-end    close as soon as the game module ends (by default its\n"
             "                   last screen stays until a key or the window's close)\n"
             "  --speak          say the screen's words at each key wait through\n"
             "                   speech-dispatcher, as a screen reader would (a key\n"
             "                   cuts it short; Ctrl+Shift+R says the screen again)\n"
             "  -h, --help       this text\n"
             "  --version        the version\n"
             "\n"
             "Keys in the window:\n") +
         command_line::kGameKeysHelp +
         std::string(
             "  Caps Lock is on for the program, whatever the keyboard's lamp says.\n"
             "  Alt+Enter         fullscreen on or off\n"
             "  Ctrl+Shift+C      copy the screen as text (25 lines)\n"
             "  Ctrl+Shift+S      save the picture as a PNG in the current directory\n"
             "  Ctrl+Shift+R      say the screen again (with --speak)\n"
             "  closing the window ends the program at once\n"
             "\n"
             "KEYS for --keys:\n") +
         console::kKeyNotationHelp +
         "\n"
         "Without a display (DISPLAY or WAYLAND_DISPLAY) it says so and exits with\n"
         "status 1; the terminal program drevakosh needs none.\n";
}

}  // namespace window
