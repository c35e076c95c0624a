/*
 * Maps a typed character, Ctrl with a character and a keypad key to the 8-bit code the program
 * reads; each function is a plain lookup whose answer for anything without a code is
 * kNoCharacterKey, 0.
 */
#include "console/key_codes.h"

#include "console/cp437.h"

namespace console {

std::uint8_t character_key_code(char32_t c) {
  // DEL is tested before the ASCII case, which would otherwise pass it on as 127.
  if (c == 0x7F) return kBackspaceKey;
  if (c < 0x80) return static_cast<std::uint8_t>(c);
  const int glyph = cp437_from_unicode(c);
  return glyph < 0 ? kNoCharacterKey : static_cast<std::uint8_t>(glyph);
}

std::uint8_t control_key_code(char32_t c) {
  // Both cases give the same code: 'c' and 'C' are both 3.
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 1);
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c - 'A' + 1);
  switch (c) {
    case '[': return 27;
    case '\\': return 28;
    case ']': return 29;
    default: return kNoCharacterKey;
  }
}

std::uint8_t keypad_key_code(KeypadKey key, bool ctrl_or_alt) {
  if (ctrl_or_alt) return kNoCharacterKey;
  switch (key) {
    case KeypadKey::kDigitOrPoint: return kNoCharacterKey;
    case KeypadKey::kEnter: return kEnterKey;
    case KeypadKey::kAdd: return '+';
    case KeypadKey::kSubtract: return '-';
    case KeypadKey::kMultiply: return '*';
    case KeypadKey::kDivide: return '/';
    case KeypadKey::kEqual: return '=';
    case KeypadKey::kSeparator: return ',';
    case KeypadKey::kSpace: return ' ';
    case KeypadKey::kTab: return kTabKey;
  }
  // Reached only for a value outside the enumerators.
  return kNoCharacterKey;
}

}  // namespace console
