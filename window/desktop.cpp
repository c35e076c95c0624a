#include "window/desktop.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <png.h>

#include <cstdlib>
#include <memory>
#include <sstream>

namespace window {

namespace {

// The sizes looked for, largest first: window managers scale down.
constexpr int kIconSizes[] = {64, 48, 32};

// Reads a PNG file as 32-bit RGBA; empty when it cannot be read.
std::vector<std::uint32_t> read_rgba(const std::string& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
  if (image.width == 0 || image.width > 1024 || image.height > 1024 ||
      png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return {};
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

}  // namespace

void name_window_class() {
  setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass, 0);
}

std::vector<std::string> icon_candidates(const std::string& program_folder, const char* data_dirs) {
  std::vector<std::string> folders = {program_folder + "/../share", program_folder + "/../local/share"};
  std::istringstream dirs(data_dirs != nullptr && data_dirs[0] != '\0' ? data_dirs : "/usr/local/share:/usr/share");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty()) folders.push_back(dir);
  }
  std::vector<std::string> candidates;
  for (const int size : kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    // The build folder: package-files/icons beside the program.
    candidates.push_back(program_folder + "/package-files/icons/" + name + "/apps/drevakosh.png");
    for (const std::string& folder : folders) {
      candidates.push_back(folder + "/icons/hicolor/" + name + "/apps/drevakosh.png");
    }
  }
  return candidates;
}

bool set_window_icon(SDL_Window* window) {
  std::string program_folder = ".";
  if (char* base = SDL_GetBasePath()) {
    program_folder = base;
    SDL_free(base);
    if (program_folder.size() > 1 && program_folder.back() == '/') program_folder.pop_back();
  }
  for (const std::string& path : icon_candidates(program_folder, std::getenv("XDG_DATA_DIRS"))) {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels = read_rgba(path, width, height);
    if (pixels.empty()) continue;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                                              SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return false;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
    return true;
  }
  return false;
}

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

namespace {

// Xlib's error handler: nothing to do about a failed request of the past.
int set_aside(Display*, XErrorEvent*) { return 0; }

}  // namespace

void outlive_x_errors_to_the_end() {
  // Loaded for good: the handler lives in the library's own state, which
  // SDL shares when it loads the same library.
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY);
  if (x11 == nullptr) return;
  using Handler = int (*)(Display*, XErrorEvent*);
  using SetErrorHandler = Handler (*)(Handler);
  if (const auto set_handler = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"))) set_handler(&set_aside);
}

void outlive_x_errors(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  using Handler = int (*)(Display*, XErrorEvent*);
  using SetErrorHandler = Handler (*)(Handler);
  // SDL's own handler, in place since the display was opened, passes every
  // error on to Xlib's default, which ends the process.
  if (const auto set_handler = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"))) set_handler(&set_aside);
  dlclose(x11);
}

}  // namespace window
