#include "window/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/host_keys.h"
#include "console/screen_text.h"
#include "raster/palette.h"
#include "window/copies.h"
#include "window/desktop.h"
#include "window/sdl_keys.h"
#include "window/picture.h"
#include "window/surface_view.h"

namespace window {

namespace {

bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

std::string sdl_error(const std::string& what) { return what + ": " + SDL_GetError(); }

// " DISPLAY=... WAYLAND_DISPLAY=..." for those set.
std::string display_names() {
  std::string names;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (is_set(name)) names += std::string(names.empty() ? " at " : ", ") + name + "=" + std::getenv(name);
  }
  return names;
}

}  // namespace

bool display_available() { return is_set("DISPLAY") || is_set("WAYLAND_DISPLAY"); }

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
  if (!display_available()) {
    error = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  // Picture pixels are enlarged as sharp blocks.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // A game that shows a still screen for long: the screensaver may come,
  // and the compositor keeps compositing the window.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  name_window_class();
  // Only the displays named are tried (unless SDL_VIDEODRIVER says
  // otherwise): no message from a display system that is not there.
  if (!is_set("SDL_VIDEODRIVER")) {
    std::string drivers = is_set("DISPLAY") ? "x11" : "";
    if (is_set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (is_set("DISPLAY")) outlive_x_errors_to_the_end();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = "cannot reach the display" + display_names() + " (" + SDL_GetError() + ")";
    return nullptr;
  }
  // Only a real display: SDL falls back to drawing off screen when none can
  // be reached, and the program would run unseen.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
    error = std::string("cannot reach the display") + display_names() + " (only SDL's \"" +
            (driver != nullptr ? driver : "none") + "\" video driver answered)";
    SDL_Quit();
    return nullptr;
  }
  // The desktop without its panels, on the display the window opens on.
  SDL_Rect usable{};
  std::optional<Size> desktop;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    desktop = Size{usable.w, usable.h};
  } else if (SDL_DisplayMode mode{}; SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    desktop = Size{mode.w, mode.h};
  }
  // Never a window larger than the desktop.
  const ScaledSize window_picture = window_size(kPicture, options.scale, options.aspect, desktop, !options.fullscreen);
  if (options.scale != 0 && window_picture.scale < options.scale) {
    std::fprintf(stderr, "drevakosh-window: --scale %d does not fit the desktop (%d x %d); using %d\n", options.scale,
                 desktop->width, desktop->height, window_picture.scale);
  }
  const Size size = window_picture.size;
  // High-DPI aware: on a scaled desktop the renderer draws at the
  // display's own pixels, so the picture stays sharp.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  SDL_Window* window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                        size.height, flags);
  if (window == nullptr) {
    error = sdl_error("cannot open a window");
    SDL_Quit();
    return nullptr;
  }
  // Where the graphics run on the processor the window draws into its own
  // pixels, and only what changed; elsewhere a renderer scales the picture.
  std::unique_ptr<Picture> picture = Picture::create(window, draw_on_surface(driver, options.aspect), options.aspect, error);
  if (!picture) {
    SDL_DestroyWindow(window);
    SDL_Quit();
    return nullptr;
  }
  // Never smaller than the picture at scale 1.
  const Size smallest = picture_size(kPicture, 1, options.aspect);
  SDL_SetWindowMinimumSize(window, smallest.width, smallest.height);
  set_window_icon(window);
  std::unique_ptr<Window> result(new Window(options, window, std::move(picture)));
  result->window_manager_ = has_window_manager(window);
  outlive_x_errors(window);
  if (options.fullscreen) result->set_fullscreen(true);
  SDL_StartTextInput();
  return result;
}

Window::Window(const WindowOptions& options, SDL_Window* window, std::unique_ptr<Picture> picture)
    : options_(options),
      window_(window),
      picture_(std::move(picture)),
      wake_event_(SDL_RegisterEvents(1)),
      start_(std::chrono::steady_clock::now()) {}

Window::~Window() {
  picture_.reset();  // its renderer and textures go before the window
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void Window::show(const console::Console& screen, console::BlinkPhase phase) {
  console_ = &screen;
  phase_ = phase;
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN) != 0) {
    // Shown with its first picture, never empty.
    draw();
    SDL_ShowWindow(window_);
    picture_->expose();
  }
  draw();
}

std::chrono::microseconds Window::since_start() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_);
}

console::Display::Wake Window::wait(std::vector<std::uint8_t>& keys, std::optional<std::chrono::microseconds> until) {
  for (;;) {
    if (closed_) {
      hide();
      return Wake::kEnded;
    }
    draw();
    if (!typed_.empty()) {
      take_typed_keys(keys);
      return Wake::kKeys;
    }
    if (woken_) {
      woken_ = false;
      return Wake::kTime;
    }
    int timeout = next_change_ms();
    if (until) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - since_start());
      if (left.count() <= 0) return Wake::kTime;
      timeout = timeout < 0 ? static_cast<int>(left.count()) : std::min(timeout, static_cast<int>(left.count()));
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout) != 0) {
      handle(event);
      while (SDL_PollEvent(&event) != 0) handle(event);
    }
  }
}

void Window::end(const console::Console& screen, console::Ending ending) {
  const bool keep = ending == console::Ending::kRuntimeError ||
                    (ending == console::Ending::kHandOver && !options_.exit_on_end);
  if (keep && !closed_) {
    std::vector<std::uint8_t> key;
    console::show_and_wait(*this, screen, key);
  }
  hide();
}

void Window::wake() {
  SDL_Event event{};
  event.type = wake_event_;
  SDL_PushEvent(&event);
}

void Window::hide() {
  SDL_HideWindow(window_);
  SDL_PumpEvents();
}

void Window::take_typed_keys(std::vector<std::uint8_t>& keys) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handle(event);
  keys.insert(keys.end(), typed_.begin(), typed_.end());
  typed_.clear();
}

void Window::handle(const SDL_Event& event) {
  if (event.type == wake_event_) {
    woken_ = true;
    return;
  }
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closed_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          picture_->expose();
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      picture_->textures_lost();
      break;
    case SDL_KEYDOWN:
      handle_key(event.key);
      break;
    case SDL_TEXTINPUT: {
      // Text that came without its key (an input method's).
      const bool caps = (SDL_GetModState() & KMOD_CAPS) != 0;
      const std::vector<std::uint8_t> codes = console::host_key_codes({.text = event.text.text, .caps_lock = caps});
      typed_.insert(typed_.end(), codes.begin(), codes.end());
      break;
    }
    default:
      break;
  }
}

void Window::handle_key(const SDL_KeyboardEvent& key) {
  const SDL_Keycode sym = key.keysym.sym;
  const Uint16 mod = key.keysym.mod;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool caps = (mod & KMOD_CAPS) != 0;

  // SDL sends what a key types as a text event right behind the key's own.
  std::string text;
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT) {
    SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
    text = next.text.text;
  }

  if (alt && !ctrl && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)) {
    if (key.repeat == 0) toggle_fullscreen();
    return;
  }
  if (ctrl && shift && !alt && sym == SDLK_c) {
    if (key.repeat == 0) copy_text();
    return;
  }
  if (ctrl && shift && !alt && sym == SDLK_s) {
    if (key.repeat == 0) save_picture();
    return;
  }
  // A character key whose text has not come with it: an input method
  // delivers it later on its own, and a dead key types nothing yet.
  if (text.empty() && !ctrl && !alt && types_text(sym)) return;

  const KeyNames names = key_names(sym, key.keysym.scancode);
  const std::vector<std::uint8_t> codes = console::host_key_codes(
      {.key = names.key, .code = names.code, .text = text, .ctrl = ctrl, .alt = alt, .shift = shift, .caps_lock = caps});
  typed_.insert(typed_.end(), codes.begin(), codes.end());
}

void Window::set_fullscreen(bool on) {
  if (on == fullscreen_) return;
  fullscreen_ = on;
  picture_->expose();
  if (window_manager_) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) return;
  }
  // Nobody to ask (a bare X server): the window covers its display itself,
  // at the size it really has, and gets its old place back after.
  if (on) {
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0) return;
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
  } else {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
  }
}

void Window::toggle_fullscreen() { set_fullscreen(!fullscreen_); }

void Window::copy_text() {
  if (console_ == nullptr) return;
  if (SDL_SetClipboardText(console::screen_text(*console_, console::LineEnds::kTrimmed).c_str()) == 0) {
    show_message("screen copied as text");
  } else {
    show_message(std::string("cannot copy: ") + SDL_GetError());
  }
}

void Window::save_picture() {
  if (console_ == nullptr) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The steady picture: blinking text shown, whatever the phase now.
  show_message(save_picture_file(raster::render_screen(*console_, console::BlinkPhase::kVisible), local, "."));
}

void Window::show_message(const std::string& message) {
  // Plain ASCII around the message: SDL's X11 code drops the UTF-8 title
  // (the one window managers show) when the C locale cannot convert it.
  SDL_SetWindowTitle(window_, (std::string(kTitle) + " - " + message).c_str());
  message_until_ = std::chrono::steady_clock::now() + kTitleMessageTime;
}

void Window::draw() {
  if (message_until_ && std::chrono::steady_clock::now() >= *message_until_) {
    message_until_.reset();
    SDL_SetWindowTitle(window_, kTitle);
  }
  if (console_ != nullptr) picture_->show(*console_, phase_);
}

int Window::next_change_ms() const {
  if (!message_until_) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*message_until_ - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

}  // namespace window
