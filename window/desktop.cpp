#include "window/desktop.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

namespace window {

bool has_window_manager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return true;
  // Xlib as SDL loaded it: the window's own display connection, and no
  // library of its own to link.
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (x11 == nullptr) return true;
  using InternAtom = Atom (*)(Display*, const char*, Bool);
  using RootWindow = ::Window (*)(Display*);
  using GetProperty = int (*)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                              unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  const auto intern = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
  const auto root_of = reinterpret_cast<RootWindow>(dlsym(x11, "XDefaultRootWindow"));
  const auto get_property = reinterpret_cast<GetProperty>(dlsym(x11, "XGetWindowProperty"));
  const auto free = reinterpret_cast<Free>(dlsym(x11, "XFree"));
  bool found = true;
  if (intern != nullptr && root_of != nullptr && get_property != nullptr && free != nullptr) {
    Display* display = info.info.x11.display;
    // A window manager that follows the desktop conventions names its
    // check window on the root.
    const Atom check = intern(display, "_NET_SUPPORTING_WM_CHECK", False);
    constexpr Atom kWindowType = 33;  // XA_WINDOW
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    found = get_property(display, root_of(display), check, 0, 1, False, kWindowType, &type, &format, &count, &after,
                         &data) == 0 &&
            count == 1;
    if (data != nullptr) free(data);
  }
  dlclose(x11);
  return found;
}

}  // namespace window
