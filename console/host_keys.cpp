#include "console/host_keys.h"

#include <algorithm>
#include <array>

#include "console/key_codes.h"
#include "console/utf8.h"

namespace console {
namespace {

// The code points of UTF-8 text; a malformed sequence is skipped.
std::vector<char32_t> code_points(std::string_view utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Character character = utf8_character_at(utf8, i);
    if (character.well_formed) out.push_back(character.code_point);
    i += character.length;
  }
  return out;
}

// The letter in the other case, for the scripts whose letters have a glyph
// in code page 437 (Latin and Greek); anything else as it is.
char32_t swap_case(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // À-Þ, not ×
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // à-þ, not ÷
  if (c == 0xFF) return 0x178;                                 // ÿ Ÿ
  if (c == 0x178) return 0xFF;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;  // Α-Ω
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;  // α-ω, not final ς
  return c;
}

// Keys that give nothing when pressed alone.
bool gives_nothing(std::string_view key) {
  static constexpr std::array<std::string_view, 20> kSilent = {
      "Shift",  "Control",    "Alt",    "AltGraph", "Meta",    "OS",      "Super",
      "Hyper",  "Fn",         "FnLock", "CapsLock", "NumLock", "ScrollLock", "Symbol",
      "SymbolLock", "Dead",   "Process", "Compose", "Unidentified", ""};
  return std::find(kSilent.begin(), kSilent.end(), key) != kSilent.end();
}

// The keypad, identified by its physical key.
std::vector<std::uint8_t> keypad_codes(std::string_view code, bool ctrl_or_alt) {
  struct Entry {
    std::string_view code;
    KeypadKey key;
  };
  static constexpr std::array<Entry, 7> kKeys = {{{"NumpadEnter", KeypadKey::kEnter},
                                                  {"NumpadAdd", KeypadKey::kAdd},
                                                  {"NumpadSubtract", KeypadKey::kSubtract},
                                                  {"NumpadMultiply", KeypadKey::kMultiply},
                                                  {"NumpadDivide", KeypadKey::kDivide},
                                                  {"NumpadEqual", KeypadKey::kEqual},
                                                  {"NumpadComma", KeypadKey::kSeparator}}};
  KeypadKey key = KeypadKey::kDigitOrPoint;
  for (const Entry& entry : kKeys) {
    if (entry.code == code) key = entry.key;
  }
  return {keypad_key_code(key, ctrl_or_alt)};
}

// A named key (more than one character long): Enter, Tab, Backspace and Esc
// have codes of their own, which Ctrl leaves alone; with Alt, and Tab with
// Shift, they have none. Every other named key is a key without a
// character.
std::vector<std::uint8_t> named_key_codes(const HostKey& key) {
  struct Entry {
    std::string_view name;
    std::uint8_t code;
  };
  static constexpr std::array<Entry, 5> kKeys = {
      {{"Enter", kEnterKey}, {"Tab", kTabKey}, {"Backspace", kBackspaceKey}, {"Escape", kEscapeKey}, {"Esc", kEscapeKey}}};
  for (const Entry& entry : kKeys) {
    if (entry.name != key.key) continue;
    if (key.alt || (entry.code == kTabKey && key.shift)) return {kNoCharacterKey};
    return {entry.code};
  }
  return {kNoCharacterKey};
}

// Ctrl with a character key: by the character, or by the physical key
// where the layout's character has no code with Ctrl (a letter that is not
// Latin).
std::uint8_t control_code(char32_t c, std::string_view code) {
  if (const std::uint8_t by_character = control_key_code(c); by_character != kNoCharacterKey) return by_character;
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return control_key_code(static_cast<char32_t>(code[3]));
  }
  if (code == "BracketLeft") return control_key_code('[');
  if (code == "Backslash") return control_key_code('\\');
  if (code == "BracketRight") return control_key_code(']');
  return kNoCharacterKey;
}

}  // namespace

std::vector<std::uint8_t> host_key_codes(const HostKey& key) {
  if (key.code.starts_with("Numpad")) return keypad_codes(key.code, key.ctrl || key.alt);

  // A named key is one whose name is longer than one character.
  const std::vector<char32_t> key_characters = code_points(key.key);
  if (key_characters.size() != 1) {
    if (!gives_nothing(key.key)) return named_key_codes(key);
    if (key.text.empty()) return {};
  }
  const std::vector<char32_t> text = key.text.empty() ? key_characters : code_points(key.text);
  if (text.empty()) return {};

  if (key.alt || key.ctrl) {
    if (key.alt) return {kNoCharacterKey};
    return {control_code(text.front(), key.code)};
  }
  std::vector<std::uint8_t> codes;
  codes.reserve(text.size());
  for (char32_t c : text) codes.push_back(character_key_code(key.caps_lock ? swap_case(c) : c));
  return codes;
}

}  // namespace console
