// The key codes the program reads for a typed character, for Ctrl with a
// character and for the keypad: the one rule for every display, whether the
// key comes as a terminal's bytes or as a window's or a page's key press.
#pragma once

#include <cstdint>

namespace console {

// The code of a key that has no character of its own (arrows, function
// keys, Alt+key, ...): 0, once per key.
inline constexpr std::uint8_t kNoCharacterKey = 0;
inline constexpr std::uint8_t kBackspaceKey = 8, kTabKey = 9, kEnterKey = 13, kEscapeKey = 27;

// A typed character: ASCII as it is, except DEL (which many keyboards send
// for Backspace), which is Backspace, 8; any other character its code page
// 437 code, or kNoCharacterKey where code page 437 has none.
std::uint8_t character_key_code(char32_t c);

// Ctrl with the key of a character (the unshifted one or the shifted one):
// a letter of either case 1-26, [ \ ] 27-29, as the control bytes a
// terminal sends for them; any other character kNoCharacterKey.
std::uint8_t control_key_code(char32_t c);

// The keys of the keypad with Num Lock off (cursor mode), as the program
// always had it: the digits and the point are cursor and editing keys.
enum class KeypadKey { kDigitOrPoint, kEnter, kAdd, kSubtract, kMultiply, kDivide, kEqual, kSeparator, kSpace, kTab };

// A keypad key: Enter, Tab, space and the operators their characters;
// the digits and the point, and any key with Ctrl or Alt, kNoCharacterKey.
std::uint8_t keypad_key_code(KeypadKey key, bool ctrl_or_alt);

}  // namespace console
