#include "window/sdl_keys.h"

#include <array>
#include <string_view>

#include "console/cp437.h"

namespace window {

namespace {

bool is_keypad(SDL_Scancode scancode) {
  return scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD;
}

// The physical names of the keypad keys that SDL numbers in a row, from
// SDL_SCANCODE_KP_DIVIDE to SDL_SCANCODE_KP_PERIOD.
constexpr std::array<std::string_view, 17> kKeypadCodes = {
    "NumpadDivide", "NumpadMultiply", "NumpadSubtract", "NumpadAdd", "NumpadEnter", "Numpad1",
    "Numpad2",      "Numpad3",        "Numpad4",        "Numpad5",   "Numpad6",     "Numpad7",
    "Numpad8",      "Numpad9",        "Numpad0",        "NumpadDecimal"};

std::string physical_code(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return std::string("Key") + static_cast<char>('A' + (scancode - SDL_SCANCODE_A));
  }
  if (is_keypad(scancode)) return std::string(kKeypadCodes[scancode - SDL_SCANCODE_KP_DIVIDE]);
  switch (scancode) {
    case SDL_SCANCODE_KP_EQUALS: return "NumpadEqual";
    case SDL_SCANCODE_KP_COMMA: return "NumpadComma";
    case SDL_SCANCODE_LEFTBRACKET: return "BracketLeft";
    case SDL_SCANCODE_RIGHTBRACKET: return "BracketRight";
    case SDL_SCANCODE_BACKSLASH: return "Backslash";
    default: return "";
  }
}

// SDL keys with a name in the shared mapping; every other key without a
// character goes by SDL's own name.
std::string_view named_key(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return "Enter";
    case SDLK_TAB: return "Tab";
    case SDLK_BACKSPACE: return "Backspace";
    case SDLK_ESCAPE: return "Escape";
    case SDLK_DELETE: return "Delete";
    case SDLK_UP: return "ArrowUp";
    case SDLK_DOWN: return "ArrowDown";
    case SDLK_LEFT: return "ArrowLeft";
    case SDLK_RIGHT: return "ArrowRight";
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return "Shift";
    case SDLK_LCTRL:
    case SDLK_RCTRL: return "Control";
    case SDLK_LALT:
    case SDLK_RALT: return "Alt";
    case SDLK_LGUI:
    case SDLK_RGUI: return "Meta";
    case SDLK_MODE: return "AltGraph";
    case SDLK_CAPSLOCK: return "CapsLock";
    case SDLK_NUMLOCKCLEAR: return "NumLock";
    case SDLK_SCROLLLOCK: return "ScrollLock";
    case SDLK_APPLICATION: return "ContextMenu";
    default: return {};
  }
}

// A key that SDL numbers by the character it gives unshifted.
bool is_character(SDL_Keycode key) { return key >= 32 && key < 0x110000 && key != SDLK_DELETE; }

}  // namespace

KeyNames key_names(SDL_Keycode key, SDL_Scancode scancode) {
  KeyNames names;
  names.code = physical_code(scancode);
  if (const std::string_view name = named_key(key); !name.empty()) {
    names.key = name;
  } else if (is_character(key)) {
    console::append_utf8(names.key, static_cast<char32_t>(key));
  } else {
    names.key = SDL_GetKeyName(key);
    // A key SDL cannot name is taken for one that gives nothing.
    if (names.key.size() < 2) names.key = "Unidentified";
  }
  return names;
}

bool types_text(SDL_Keycode key) { return is_character(key); }

}  // namespace window
