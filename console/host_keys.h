// Key presses of a graphical display (a window or a browser page) turned
// into the key codes the program reads, the same codes the terminal gives.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace console {

// One key press as a display reports it. Key names follow the web's
// KeyboardEvent: `key` is a named key ("Enter", "ArrowUp", "F1", "Shift",
// "Dead", ...) or the character the key gives ("a", "A", "é", " "); `code`
// is the physical key ("KeyA", "Numpad8", "NumpadEnter") and may be empty.
// `text` is what the key types, as UTF-8 (empty for none); when it is empty
// a one-character key stands for the text. A display that delivers text on
// its own (an input method) passes it with an empty key.
struct HostKey {
  std::string_view key{};
  std::string_view code{};
  std::string_view text{};
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool caps_lock = false;  // the host's Caps Lock, as it shaped `text`
};

// The key codes of a key press, as a KeySource hands them on (before the
// program's own lock state is applied), by the rules of console/key_codes.h:
// a character as its code page 437 code (0 where there is none); Enter 13,
// Tab 9, Backspace 8, Esc 27, Space 32; Ctrl with a letter 1-26 (Ctrl+[ \ ]
// 27-29), by the physical key where the layout's character is not Latin;
// every key without a character, and Alt or Ctrl with a key that has no
// code of its own, 0 once; the keypad as in cursor mode. The host's Caps Lock is undone, so that the
// program's own Caps Lock decides the case of letters. Modifier and lock
// keys alone, dead keys and keys an input method is composing give nothing.
// Several codes only for a text of several characters.
std::vector<std::uint8_t> host_key_codes(const HostKey& key);

}  // namespace console
