// A window of its own as the console's display and keyboard: the raster's
// picture scaled by whole numbers, keys through the shared mapping, and a
// sleep until something happens.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/blink.h"
#include "console/run_program.h"
#include "console/screen.h"
#include "raster/image.h"
#include "raster/raster.h"
#include "window/geometry.h"
#include "window/options.h"
#include "window/picture.h"
#include "window/speech.h"

namespace window {

// How long a message stays in the window's title.
inline constexpr std::chrono::seconds kTitleMessageTime{4};
inline constexpr const char* kTitle = "DREVA KOSH";

// Whether a display can be reached: DISPLAY or WAYLAND_DISPLAY is set.
bool display_available();

class Window : public console::Display {
 public:
  // Opens the window at the scale, shape and mode the options ask for.
  // Null, with the reason in `error`, when that cannot be done.
  static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Shows the screen, blinking cells in the phase given; the window keeps
  // showing it (drawn again when uncovered or resized) until the next show.
  // The first show puts the window on the screen, never empty.
  void show(const console::Console& screen, console::BlinkPhase phase) override;
  // Sleeps until keys are typed (appended to keys), the window is closed
  // (kEnded: it leaves the screen at once), or `until` has come or wake()
  // is called (kTime). With --speak, first says the screen's words where
  // they are new or a key has come since they were said.
  Wake wait(std::vector<std::uint8_t>& keys, std::optional<std::chrono::microseconds> until) override;
  // The window's time since it opened: its blink clock.
  std::chrono::microseconds since_start() const;
  std::optional<std::chrono::microseconds> blink_clock() const override { return since_start(); }
  // An error's report, and a game module's last screen unless the options
  // ask to close as the module ends, stay until a key or the window's
  // close; then the window leaves the screen.
  void end(const console::Console& screen, console::Ending ending) override;
  // Ends a wait from another thread.
  void wake();

 private:
  Window(const WindowOptions& options, SDL_Window* window, std::unique_ptr<Picture> picture);
  // Keys typed so far that no wait has handed out yet, without waiting.
  void take_typed_keys(std::vector<std::uint8_t>& keys);
  void handle(const SDL_Event& event);
  void handle_key(const SDL_KeyboardEvent& key);
  // Keys for the program, as typed.
  void typed(const std::vector<std::uint8_t>& codes);
  void set_fullscreen(bool on);
  void toggle_fullscreen();
  void copy_text();
  void save_picture();
  // Says the words of the screen shown, with --speak.
  void speak_at_wait();
  void say_again();
  void show_message(const std::string& message);
  // Takes the window off the screen at once (the program is ending).
  void hide();
  // Takes the title's message off when its time is up, and shows the
  // screen in its phase.
  void draw();
  // Milliseconds until the title's message goes, or -1 for none.
  int next_change_ms() const;

  WindowOptions options_;
  SDL_Window* window_;
  std::unique_ptr<Picture> picture_;
  std::unique_ptr<Speech> speech_;  // with --speak
  std::string spoken_;              // the words last said
  bool key_since_spoken_ = false;   // a key came after they were said
  std::uint32_t wake_event_;
  const console::Console* console_ = nullptr;  // the screen shown; null => none yet
  console::BlinkPhase phase_ = console::BlinkPhase::kVisible;  // the phase it is shown in
  std::vector<std::uint8_t> typed_;
  bool woken_ = false;
  bool closed_ = false;
  bool fullscreen_ = false;
  bool window_manager_ = true;
  SDL_Rect windowed_{};  // where the window was before it covered its display itself
  std::optional<std::chrono::steady_clock::time_point> message_until_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace window
