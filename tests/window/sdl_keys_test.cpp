// SDL's key events named for the shared mapping, checked through the codes
// the program then gets.
#include "window/sdl_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/host_keys.h"

namespace window {
namespace {

// One key press as SDL reports it: keycode, scancode, the text event's characters (empty when none
// came), the modifiers held, and the codes the program should receive.
struct Case {
  SDL_Keycode key;
  SDL_Scancode scancode;
  std::string text;
  bool ctrl = false, alt = false, shift = false;
  std::vector<std::uint8_t> expected;
};

TEST(SdlKeys, CodesThroughTheSharedMapping) {
  // Shift+Tab, Delete, arrows, function and paging keys all give a single 0. Ctrl with a letter or
  // [ gives its control code (c gives 3, [ gives 27), and Alt with a letter gives 0.
  const Case cases[] = {
      {SDLK_RETURN, SDL_SCANCODE_RETURN, "", false, false, false, {13}},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, "", false, false, false, {13}},
      {SDLK_TAB, SDL_SCANCODE_TAB, "", false, false, false, {9}},
      {SDLK_TAB, SDL_SCANCODE_TAB, "", false, false, true, {0}},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, "", false, false, false, {8}},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, "", false, false, false, {27}},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, "", false, false, false, {0}},
      {SDLK_UP, SDL_SCANCODE_UP, "", false, false, false, {0}},
      {SDLK_F1, SDL_SCANCODE_F1, "", false, false, false, {0}},
      {SDLK_F12, SDL_SCANCODE_F12, "", false, false, false, {0}},
      {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, "", false, false, false, {0}},
      {SDLK_PAUSE, SDL_SCANCODE_PAUSE, "", false, false, false, {0}},
      {SDLK_a, SDL_SCANCODE_A, "a", false, false, false, {'a'}},
      {SDLK_a, SDL_SCANCODE_A, "A", false, false, true, {'A'}},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, " ", false, false, false, {' '}},
      {SDLK_c, SDL_SCANCODE_C, "", true, false, false, {3}},
      {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, "", true, false, false, {27}},
      {SDLK_x, SDL_SCANCODE_X, "x", false, true, false, {0}},
      // A layout's letter: SDL numbers the key by its character.
      {0xE9, SDL_SCANCODE_2, "é", false, false, false, {130}},
      {0x444, SDL_SCANCODE_A, "", true, false, false, {1}},  // Ctrl with a Cyrillic layout's ф
      // The keypad as cursor keys, with Num Lock on or off at the host.
      {SDLK_KP_8, SDL_SCANCODE_KP_8, "8", false, false, false, {0}},
      {SDLK_KP_8, SDL_SCANCODE_KP_8, "", false, false, false, {0}},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, ".", false, false, false, {0}},
      {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, "+", false, false, false, {'+'}},
      {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, "/", false, false, false, {'/'}},
      // Alone, these give nothing.
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, "", false, false, true, {}},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, "", true, false, false, {}},
      {SDLK_LALT, SDL_SCANCODE_LALT, "", false, true, false, {}},
      {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, "", false, false, false, {}},
      {SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, "", false, false, false, {}},
      {SDLK_MODE, SDL_SCANCODE_MODE, "", false, false, false, {}},
      {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, "", false, false, false, {}},
  };
  // Each case goes through key_names, then through the shared console::host_key_codes, so this
  // tests the names chosen for SDL keys rather than the mapping on its own.
  for (const Case& c : cases) {
    const KeyNames names = key_names(c.key, c.scancode);
    const std::vector<std::uint8_t> codes = console::host_key_codes(
        {.key = names.key, .code = names.code, .text = c.text, .ctrl = c.ctrl, .alt = c.alt, .shift = c.shift});
    // Prints both names, since a wrong name is the usual cause when the codes differ.
    EXPECT_EQ(codes, c.expected) << "SDL key " << c.key << " named '" << names.key << "' / '" << names.code << "'";
  }
}

// types_text is true for keys whose character arrives as text: letters, space, and a layout's own
// letter such as the é keycode. It is false for Return, Delete, F1 and keypad 8, even though
// keypad 8 can come with "8" as text above.
TEST(SdlKeys, CharacterKeysWaitForTheirText) {
  EXPECT_TRUE(types_text(SDLK_a));
  EXPECT_TRUE(types_text(SDLK_SPACE));
  EXPECT_TRUE(types_text(0xE9));
  EXPECT_FALSE(types_text(SDLK_RETURN));
  EXPECT_FALSE(types_text(SDLK_DELETE));
  EXPECT_FALSE(types_text(SDLK_F1));
  EXPECT_FALSE(types_text(SDLK_KP_8));
}

}  // namespace
}  // namespace window
