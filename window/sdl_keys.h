// SDL's key events in the names the shared key mapping reads.
#pragma once

#include <SDL.h>

#include <string>

namespace window {

// A key's names as the web's KeyboardEvent gives them: `key` the character
// an unshifted press gives ("a", "é") or the key's name ("Enter", "Shift",
// "ArrowUp", SDL's own name for the rest); `code` the physical key where the
// mapping needs it ("KeyA", "Numpad8", "BracketLeft"), else empty.
struct KeyNames {
  std::string key;
  std::string code;
};

KeyNames key_names(SDL_Keycode key, SDL_Scancode scancode);

// Whether the key is one that types a character: without Ctrl or Alt, SDL
// delivers what it types in a text event of its own (none for a dead key).
bool types_text(SDL_Keycode key);

}  // namespace window
