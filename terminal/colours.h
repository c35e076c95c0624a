// The colours a terminal is sent: which kind it takes (24-bit, the 256-colour
// palette or its own 16) and the SGR parameters of each of the 16 colours
// in each kind.
#pragma once

#include <optional>
#include <string_view>

namespace terminal {

// kMonochrome: no colour at all; text in the terminal's own colours, bold
// for the bright colours, reverse video where the background is the
// lighter colour (see monochrome_look).
enum class ColourMode { kTrueColour, k256, k16, kMonochrome };

// The environment variables that tell which colours the terminal shows.
// Null or empty counts as unset.
struct ColourEnvironment {
  const char* term = nullptr;       // TERM
  const char* colorterm = nullptr;  // COLORTERM
  const char* sty = nullptr;        // STY: set inside GNU screen
  const char* tmux = nullptr;       // TMUX: set inside tmux
  const char* no_color = nullptr;   // NO_COLOR: set and not empty asks for no colour
  // The colours the terminfo entry of TERM has (0 for none); none when
  // TERM has no entry.
  std::optional<int> terminfo_colours{};
};
// The variables of this process (terminfo_colours left to the caller).
ColourEnvironment colour_environment();

// Whether TERM is one the program knows nothing of: unset, empty or
// "dumb". The colour choice then goes by the other variables alone (and
// drevakosh plays such a terminal in reader mode).
bool is_unnamed_terminal(const char* term);

// Whether TERM names the Linux console: "linux" or one of its variants
// ("linux-16color", "linux-m", ...). It shows the 16 basic colours and has
// no window background to ask about or set (an OSC string it prints as
// text). Null counts as not.
bool is_linux_console(const char* term);

// Monochrome when NO_COLOR is set and not empty, or when the terminfo
// entry of a named TERM has fewer than 8 colours (a VT100, say); otherwise
// 16 colours on the Linux console (is_linux_console); 256 inside GNU
// screen (STY set, or TERM screen or screen.* outside tmux), which drops
// 24-bit colours even when COLORTERM, inherited from the terminal around
// it, says truecolor; 24-bit when COLORTERM is truecolor or 24bit or TERM
// ends in -direct; 256 otherwise.
ColourMode colour_mode_from_env(const ColourEnvironment& env);

// The SGR parameters that select a palette colour (0-15) in a colour mode,
// e.g. "38;2;170;0;0" or "31" for red as foreground; empty in monochrome.
std::string_view foreground_sgr(ColourMode mode, int colour);
std::string_view background_sgr(ColourMode mode, int colour);
// How a cell of these colours shows without colour: bold for a bright
// foreground (8-15), reverse where the background is lighter than the
// foreground. A blank (no foreground shows) is reverse where its
// background is a light colour.
struct MonochromeLook {
  bool bold = false;
  bool reverse = false;
  friend bool operator==(const MonochromeLook&, const MonochromeLook&) = default;
};
MonochromeLook monochrome_look(int foreground, int background);
MonochromeLook monochrome_blank(int background);

// The nearest entry of the 256-colour cube or grey ramp (16-255).
int nearest_256(int colour);

}  // namespace terminal
