// What the window asks of the desktop it is on, apart from drawing.
#pragma once

#include <SDL.h>

namespace window {

// Whether a window manager looks after the window: false only on an X
// display where none has announced itself (then nobody makes a window
// fullscreen on request, and the window does it itself).
bool has_window_manager(SDL_Window* window);

}  // namespace window
