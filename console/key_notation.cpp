/*
 * Reads a capture's key list into the byte codes the program receives, left to right: a '<' starts
 * a bracketed name or number, and anything else is one UTF-8 character taken as its ASCII or code
 * page 437 code. Every failure throws KeyNotationError with a 1-based position.
 */
#include "console/key_notation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

#include "console/cp437.h"
#include "console/utf8.h"

namespace console {

const char* const kKeyNotationHelp =
    "  a plain character is that character code as the program reads it, Caps\n"
    "  Lock already applied (Y is the capital the menu wants, y the small\n"
    "  letter);\n"
    "  <enter> <esc> <space> <tab> <bs>         13 27 32 9 8\n"
    "  <up> <down> <left> <right> <home> <end>\n"
    "  <pgup> <pgdn> <ins> <del> <f1>..<f12>    0 (keys without a character)\n"
    "  <ctrl-a>..<ctrl-z>                       1..26\n"
    "  <NNN>                                    any code 0-255\n"
    "  <lt> or <<>                              a literal '<'\n"
    "  Names are case-insensitive; a lone '>' is a plain character.\n";

namespace {

// ASCII lowering only; the byte goes through unsigned char so tolower never sees a negative value.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The code of a named key, or -1.
int named_key(std::string_view name) {
  static const std::array<std::pair<std::string_view, int>, 16> kNames = {{
      {"enter", 13}, {"esc", 27},  {"space", 32}, {"tab", 9},   {"bs", 8},     {"up", 0},
      {"down", 0},   {"left", 0},  {"right", 0},  {"home", 0},  {"end", 0},    {"pgup", 0},
      {"pgdn", 0},   {"ins", 0},   {"del", 0},    {"lt", '<'},
  }};
  // Lowering once makes the table and the f and ctrl- tests case-insensitive, so <ENTER> and
  // <Ctrl-A> are accepted.
  const std::string key = lower(name);
  for (const auto& [n, code] : kNames) {
    if (n == key) return code;
  }
  // Function keys have no character.
  if (key.size() >= 2 && key[0] == 'f') {
    int n = 0;
    const auto [end, ec] = std::from_chars(key.data() + 1, key.data() + key.size(), n);
    // The whole rest must be a number 1-12 without a leading zero: f1 and f12 give 0, while f0,
    // f13, f01 and f1x fall through.
    if (ec == std::errc() && end == key.data() + key.size() && n >= 1 && n <= 12 && key[1] != '0') return 0;
  }
  // Exactly one letter after ctrl-: ctrl-c gives 3.
  if (key.size() == 6 && key.starts_with("ctrl-") && key[5] >= 'a' && key[5] <= 'z') return key[5] - 'a' + 1;
  return -1;
}

}  // namespace

std::vector<std::uint8_t> parse_keys(std::string_view notation) {
  std::vector<std::uint8_t> keys;
  std::size_t i = 0;
  // A plain character moves it by one whatever its byte length, and a bracketed token by its full
  // width, so in "ab<enter>x" the x is at position 10.
  std::size_t position = 1;  // 1-based, in characters
  while (i < notation.size()) {
    if (notation[i] == '<') {
      // Tested first because the general rule would find the second '<' before the '>' and report
      // an unclosed '<'.
      if (notation.substr(i, 3) == "<<>") {
        keys.push_back('<');
        i += 3;
        position += 3;
        continue;
      }
      const std::size_t close = notation.find('>', i + 1);
      const std::size_t next_open = notation.find('<', i + 1);
      // A '<' that meets another '<' before any '>' counts as unclosed, so "<a<b>" fails at the
      // first '<'.
      if (close == std::string_view::npos || (next_open != std::string_view::npos && next_open < close)) {
        throw KeyNotationError("unclosed '<' at position " + std::to_string(position) + " (write <lt> for a literal '<')",
                               position);
      }
      const std::string_view name = notation.substr(i + 1, close - i - 1);
      int code = -1;
      // An all-digit name is a code, so <007> gives 7; a number too large for unsigned fails the
      // same range check. An empty name, from "<>", goes to named_key and is reported as unknown.
      if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
        if (ec != std::errc() || end != name.data() + name.size() || value > 255) {
          throw KeyNotationError("key code <" + std::string(name) + "> at position " + std::to_string(position) +
                                     " is outside 0-255",
                                 position);
        }
        code = static_cast<int>(value);
      } else {
        code = named_key(name);
      }
      if (code < 0) {
        throw KeyNotationError("unknown key <" + std::string(name) + "> at position " + std::to_string(position), position);
      }
      keys.push_back(static_cast<std::uint8_t>(code));
      position += close - i + 1;
      i = close + 1;
      continue;
    }
    const Utf8Character character = utf8_character_at(notation, i);
    if (!character.well_formed) {
      throw KeyNotationError("invalid UTF-8 at position " + std::to_string(position), position);
    }
    const char32_t c = character.code_point;
    const std::size_t length = character.length;
    // ASCII is taken as it is, with no lookup, so a control character written literally passes
    // through unchanged.
    if (c < 0x80) {
      keys.push_back(static_cast<std::uint8_t>(c));
    } else {
      const int glyph = console::cp437_from_unicode(c);
      if (glyph < 0) {
        throw KeyNotationError("character '" + std::string(notation.substr(i, length)) + "' at position " +
                                   std::to_string(position) + " has no code page 437 code",
                               position);
      }
      keys.push_back(static_cast<std::uint8_t>(glyph));
    }
    i += length;
    ++position;
  }
  return keys;
}

}  // namespace console
