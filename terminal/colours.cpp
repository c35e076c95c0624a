/*
 * Chooses how colours reach the terminal and builds their SGR parameters. colour_mode_from_env
 * picks a mode from environment variables, and foreground_sgr and background_sgr look a palette
 * colour up in tables built once, on first use, for all four modes. The 256-colour entries come
 * from nearest_256, which searches the 6x6x6 cube and the grey ramp by squared RGB distance.
 * Without colour, monochrome_look and monochrome_blank compare Rec. 601 lightness instead.
 */
#include "terminal/colours.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <string>

#include "raster/palette.h"

namespace terminal {
namespace {

// Channel values as signed numbers, for distances between colours.
struct Rgb {
  int r, g, b;
};
constexpr Rgb rgb_of(raster::Rgb c) { return {c.r, c.g, c.b}; }

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int distance(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// Indices 232-255 are the grey ramp, 8 to 238 in steps of 10. Indices 16-231 are the cube read as
// three base-6 digits: for example, 196 gives i = 180 and digits 5, 0, 0, which is (255, 0, 0).
// Only 16-255 is passed in.
Rgb rgb_of_256(int index) {
  if (index >= 232) {
    const int level = 8 + 10 * (index - 232);
    return {level, level, level};
  }
  const int i = index - 16;
  return {kCubeLevels[static_cast<std::size_t>(i / 36)], kCubeLevels[static_cast<std::size_t>(i / 6 % 6)],
          kCubeLevels[static_cast<std::size_t>(i % 6)]};
}

struct SgrTables {
  // [mode][colour]
  std::array<std::array<std::string, 16>, 4> fg;  // monochrome: empty
  std::array<std::array<std::string, 16>, 4> bg;

  SgrTables() {
    for (int c = 0; c < 16; ++c) {
      const auto u = static_cast<std::size_t>(c);
      const Rgb rgb = rgb_of(raster::kPalette[u]);
      const std::string triple = std::to_string(rgb.r) + ';' + std::to_string(rgb.g) + ';' + std::to_string(rgb.b);
      fg[0][u] = "38;2;" + triple;
      bg[0][u] = "48;2;" + triple;
      const std::string index = std::to_string(nearest_256(c));
      fg[1][u] = "38;5;" + index;
      bg[1][u] = "48;5;" + index;
      // The low three bits choose among the eight ANSI hues, and colours 8-15 take the bright
      // ranges 90-97 and 100-107. For example, colour 12, whose index has low bits 4, gives 94 and
      // 104.
      const int ansi = raster::terminal_colour_index(c) & 7;
      fg[2][u] = std::to_string((c < 8 ? 30 : 90) + ansi);
      bg[2][u] = std::to_string((c < 8 ? 40 : 100) + ansi);
    }
  }
};

// A function-local static, so the tables are built on the first call only, once, even when several
// threads call at the same time.
const SgrTables& sgr_tables() {
  static const SgrTables tables;
  return tables;
}

// The fallback 1 (256 colours) serves a value outside the four enumerators.
std::size_t mode_index(ColourMode mode) {
  switch (mode) {
    case ColourMode::kTrueColour: return 0;
    case ColourMode::k256: return 1;
    case ColourMode::k16: return 2;
    case ColourMode::kMonochrome: return 3;
  }
  return 1;
}

// The size test comes first so the substr offset cannot wrap below zero.
bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

bool is_linux_console(const char* term) {
  const std::string_view t = term != nullptr ? term : "";
  return t == "linux" || t.starts_with("linux-");
}

ColourEnvironment colour_environment() {
  return {std::getenv("TERM"), std::getenv("COLORTERM"), std::getenv("STY"), std::getenv("TMUX"), std::getenv("NO_COLOR"), {}};
}

bool is_unnamed_terminal(const char* term) {
  const std::string_view t = term != nullptr ? term : "";
  return t.empty() || t == "dumb";
}

ColourMode colour_mode_from_env(const ColourEnvironment& env) {
  const std::string_view t = env.term != nullptr ? env.term : "";
  const std::string_view ct = env.colorterm != nullptr ? env.colorterm : "";
  const auto is_set = [](const char* value) { return value != nullptr && *value != '\0'; };
  if (is_set(env.no_color)) return ColourMode::kMonochrome;
  // The Linux console has the right 16 colours and misreads the others on
  // older kernels, whatever COLORTERM a parent left behind.
  if (is_linux_console(env.term)) return ColourMode::k16;
  // This is checked before the screen and COLORTERM tests, so a named terminal with fewer than 8
  // colours stays monochrome whatever they say.
  if (!is_unnamed_terminal(env.term) && env.terminfo_colours && *env.terminfo_colours < 8) return ColourMode::kMonochrome;
  // A TERM of screen counts only while TMUX is unset, while STY counts on its own.
  const bool in_screen = is_set(env.sty) || ((t == "screen" || t.starts_with("screen.")) && !is_set(env.tmux));
  if (in_screen) return ColourMode::k256;
  if (ct == "truecolor" || ct == "24bit" || ends_with(t, "-direct")) return ColourMode::kTrueColour;
  return ColourMode::k256;
}

// Only 16-255 are scanned, leaving out the terminal's own 0-15. The strict < keeps the lowest
// index on a tie. Distances stay at or below 3 x 255^2 = 195075, far from overflow.
int nearest_256(int colour) {
  const Rgb target = rgb_of(raster::palette_colour(colour));
  int best = 16;
  int best_distance = INT_MAX;
  for (int i = 16; i < 256; ++i) {
    const int d = distance(target, rgb_of_256(i));
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

namespace {

// The perceived lightness of a palette colour (Rec. 601 weights, x1000).
int lightness(int colour) {
  const raster::Rgb c = raster::palette_colour(colour);
  return 299 * c.r + 587 * c.g + 114 * c.b;
}

}  // namespace

// The & 15 brings any int into 0-15, so bit 3 set (8-15) means bright and therefore bold.
MonochromeLook monochrome_look(int foreground, int background) {
  return {(foreground & 15) >= 8, lightness(background & 15) > lightness(foreground & 15)};
}

// Lightness runs from 0 to 255000, so 128000 is the midpoint.
MonochromeLook monochrome_blank(int background) {
  // Lighter than the middle grey: the light grey (7) and the bright colours
  // but dark grey and bright blue; the dark ones stay in the terminal's own.
  return {false, lightness(background & 15) > 128 * 1000};
}

// colour & 15 is the index, so a colour out of range wraps instead of reading past the table.
std::string_view foreground_sgr(ColourMode mode, int colour) {
  return sgr_tables().fg[mode_index(mode)][static_cast<std::size_t>(colour & 15)];
}

std::string_view background_sgr(ColourMode mode, int colour) {
  return sgr_tables().bg[mode_index(mode)][static_cast<std::size_t>(colour & 15)];
}

}  // namespace terminal
