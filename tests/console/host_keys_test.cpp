#include "console/host_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "headless/scripted.h"

namespace console {
namespace {

struct Case {
  HostKey key;
  std::vector<std::uint8_t> expected;
};

std::string describe(const HostKey& key) {
  std::string out = "key '" + std::string(key.key) + "' code '" + std::string(key.code) + "' text '" +
                    std::string(key.text) + "'";
  if (key.ctrl) out += " +ctrl";
  if (key.alt) out += " +alt";
  if (key.shift) out += " +shift";
  if (key.caps_lock) out += " +capslock";
  return out;
}

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(host_key_codes(c.key), c.expected) << describe(c.key);
  }
}

TEST(HostKeys, CharactersAsCodePage437) {
  check({
      {{.key = "a", .code = "KeyA", .text = "a"}, {'a'}},
      {{.key = "A", .code = "KeyA", .text = "A", .shift = true}, {'A'}},
      {{.key = "1", .code = "Digit1", .text = "1"}, {'1'}},
      {{.key = " ", .code = "Space", .text = " "}, {' '}},
      // A browser sends the character as the key and no separate text.
      {{.key = "y", .code = "KeyY"}, {'y'}},
      {{.key = "?", .code = "Slash", .shift = true}, {'?'}},
      // Letters of other layouts: their code page 437 codes.
      {{.key = "é", .code = "Digit2", .text = "é"}, {130}},
      {{.key = "ü", .code = "BracketLeft", .text = "ü"}, {129}},
      {{.key = "Ñ", .code = "Semicolon", .text = "Ñ", .shift = true}, {165}},
      {{.key = "ß", .code = "Minus", .text = "ß"}, {225}},
      {{.key = "α", .code = "KeyA", .text = "α"}, {224}},
      {{.key = "£", .code = "Digit3", .text = "£", .shift = true}, {156}},
      // No glyph: a key without a character.
      {{.key = "€", .code = "KeyE", .text = "€"}, {0}},
      {{.key = "ф", .code = "KeyA", .text = "ф"}, {0}},
  });
}

TEST(HostKeys, TheHostsCapsLockIsUndone) {
  check({
      // Caps Lock on: the unshifted key types the capital, the shifted one
      // the small letter; the program gets what the key gives without it.
      {{.key = "y", .code = "KeyY", .text = "Y", .caps_lock = true}, {'y'}},
      {{.key = "Y", .code = "KeyY", .text = "y", .shift = true, .caps_lock = true}, {'Y'}},
      {{.key = "É", .code = "Digit2", .text = "É", .caps_lock = true}, {130}},
      {{.key = "Ü", .code = "BracketLeft", .text = "Ü", .caps_lock = true}, {129}},
      {{.key = "Σ", .code = "KeyS", .text = "Σ", .caps_lock = true}, {229}},
      {{.key = "1", .code = "Digit1", .text = "1", .caps_lock = true}, {'1'}},
      {{.key = "ß", .code = "Minus", .text = "ß", .caps_lock = true}, {225}},
      // Caps Lock does not touch Ctrl+letter.
      {{.key = "C", .code = "KeyC", .ctrl = true, .caps_lock = true}, {3}},
  });
}

TEST(HostKeys, NamedKeys) {
  check({
      {{.key = "Enter", .code = "Enter"}, {13}},
      {{.key = "Tab", .code = "Tab"}, {9}},
      {{.key = "Backspace", .code = "Backspace"}, {8}},
      {{.key = "Escape", .code = "Escape"}, {27}},
      {{.key = "Enter", .code = "Enter", .ctrl = true}, {13}},
      {{.key = "Tab", .code = "Tab", .shift = true}, {0}},
      {{.key = "Enter", .code = "Enter", .alt = true}, {0}},
      {{.key = "Escape", .code = "Escape", .shift = true}, {27}},
      // Keys without a character: one 0 each, with or without modifiers.
      {{.key = "ArrowUp", .code = "ArrowUp"}, {0}},
      {{.key = "ArrowLeft", .code = "ArrowLeft", .shift = true}, {0}},
      {{.key = "F1", .code = "F1"}, {0}},
      {{.key = "F12", .code = "F12", .ctrl = true}, {0}},
      {{.key = "Home", .code = "Home"}, {0}},
      {{.key = "PageDown", .code = "PageDown"}, {0}},
      {{.key = "Insert", .code = "Insert"}, {0}},
      {{.key = "Delete", .code = "Delete"}, {0}},
      {{.key = "Pause", .code = "Pause"}, {0}},
      {{.key = "AudioVolumeUp", .code = "AudioVolumeUp"}, {0}},
  });
}

TEST(HostKeys, CtrlAndAlt) {
  check({
      {{.key = "a", .code = "KeyA", .ctrl = true}, {1}},
      {{.key = "C", .code = "KeyC", .ctrl = true, .shift = true}, {3}},
      {{.key = "z", .code = "KeyZ", .ctrl = true}, {26}},
      // A layout whose letters are not Latin: the physical key decides.
      {{.key = "ф", .code = "KeyA", .ctrl = true}, {1}},
      {{.key = "[", .code = "BracketLeft", .ctrl = true}, {27}},
      {{.key = "\\", .code = "Backslash", .ctrl = true}, {28}},
      {{.key = "]", .code = "BracketRight", .ctrl = true}, {29}},
      {{.key = "1", .code = "Digit1", .ctrl = true}, {0}},
      {{.key = " ", .code = "Space", .ctrl = true}, {0}},
      // Alt with any key: one key without a character.
      {{.key = "x", .code = "KeyX", .alt = true}, {0}},
      {{.key = "7", .code = "Digit7", .alt = true}, {0}},
      {{.key = "a", .code = "KeyA", .ctrl = true, .alt = true}, {0}},
  });
}

TEST(HostKeys, KeypadInCursorMode) {
  check({
      // Num Lock on or off at the host: the digits and the point are the
      // cursor and editing keys here.
      {{.key = "8", .code = "Numpad8", .text = "8"}, {0}},
      {{.key = "ArrowUp", .code = "Numpad8"}, {0}},
      {{.key = "0", .code = "Numpad0", .text = "0"}, {0}},
      {{.key = "Delete", .code = "NumpadDecimal"}, {0}},
      {{.key = "Clear", .code = "Numpad5"}, {0}},
      {{.key = "Enter", .code = "NumpadEnter"}, {13}},
      {{.key = "+", .code = "NumpadAdd", .text = "+"}, {'+'}},
      {{.key = "-", .code = "NumpadSubtract", .text = "-"}, {'-'}},
      {{.key = "*", .code = "NumpadMultiply", .text = "*"}, {'*'}},
      {{.key = "/", .code = "NumpadDivide", .text = "/"}, {'/'}},
      {{.key = "+", .code = "NumpadAdd", .ctrl = true}, {0}},
  });
}

TEST(HostKeys, KeysThatGiveNothing) {
  check({
      {{.key = "Shift", .code = "ShiftLeft", .shift = true}, {}},
      {{.key = "Control", .code = "ControlRight", .ctrl = true}, {}},
      {{.key = "Alt", .code = "AltLeft", .alt = true}, {}},
      {{.key = "AltGraph", .code = "AltRight"}, {}},
      {{.key = "CapsLock", .code = "CapsLock", .caps_lock = true}, {}},
      {{.key = "NumLock", .code = "NumLock"}, {}},
      {{.key = "Meta", .code = "MetaLeft"}, {}},
      {{.key = "Dead", .code = "BracketLeft"}, {}},
      {{.key = "Process", .code = "KeyA"}, {}},
      {{.key = "", .code = ""}, {}},
  });
}

TEST(HostKeys, TextOnItsOwn) {
  check({
      // An input method's text: every character a code.
      {{.key = "", .text = "ab"}, {'a', 'b'}},
      {{.key = "Process", .text = "é"}, {130}},
      {{.key = "Unidentified", .text = "ç"}, {135}},
      // Bytes that are no UTF-8 are dropped.
      {{.key = "", .text = "\xC3"}, {}},
      {{.key = "", .text = "x\xFFy"}, {'x', 'y'}},
      {{.key = "", .text = "\xC0\xAF"}, {}},
  });
}

// With the program's Caps Lock on, the Y key reads as "Y" and Shift+Y as
// "y", whatever the host's Caps Lock is.
TEST(HostKeys, TheProgramsCapsLockDecidesWhateverTheHosts) {
  for (bool host_caps : {false, true}) {
    const HostKey plain{.key = "y", .code = "KeyY", .text = host_caps ? "Y" : "y", .caps_lock = host_caps};
    const HostKey shifted{.key = "Y", .code = "KeyY", .text = host_caps ? "y" : "Y", .shift = true, .caps_lock = host_caps};
    std::vector<std::uint8_t> typed = host_key_codes(plain);
    const std::vector<std::uint8_t> then = host_key_codes(shifted);
    typed.insert(typed.end(), then.begin(), then.end());
    headless::ScriptedKeys source(typed);
    Keyboard keyboard(source);
    keyboard.set_flags(KeyboardFlags::kCapsLock);
    EXPECT_EQ(keyboard.read_keys(2), text("Yy")) << "host Caps Lock " << host_caps;
  }
}

}  // namespace
}  // namespace console
