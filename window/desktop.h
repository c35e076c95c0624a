// What the window asks of the desktop it is on, apart from drawing.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

namespace window {

// The window's class (X) and application id (Wayland): the desktop entry's
// StartupWMClass names it, so that docks group the window with its entry.
inline constexpr const char* kWindowClass = "drevakosh-window";

// Asks SDL for the window class above, unless the environment names
// another. Before SDL opens the display.
void name_window_class();

// Where the installed icon is looked for, best first: the icon theme
// beside the program (PREFIX/games/.. /share/icons/hicolor), the build
// folder's icons, then the data folders of XDG_DATA_DIRS.
std::vector<std::string> icon_candidates(const std::string& program_folder, const char* data_dirs);

// Gives the window the first icon found; false when there is none.
bool set_window_icon(SDL_Window* window);

// Whether a window manager looks after the window: false only on an X
// display where none has announced itself (then nobody makes a window
// fullscreen on request, and the window does it itself).
bool has_window_manager(SDL_Window* window);

// On X, an error from a request that went wrong (a window that was already
// gone, say) is set aside instead of ending the program, as Xlib does
// unless told otherwise. Once the window is open.
void outlive_x_errors(SDL_Window* window);
// The same before SDL opens the display: SDL keeps the handler it finds
// and puts it back when it quits, when errors of the last requests (the
// answer to a clipboard request from a window already gone) may still
// come in. Where X's library cannot be loaded, nothing.
void outlive_x_errors_to_the_end();

}  // namespace window
