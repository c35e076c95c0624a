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

#include "console/keyboard.h"
#include "console/screen.h"
#include "raster/image.h"
#include "raster/raster.h"
#include "window/geometry.h"
#include "window/options.h"
#include "window/surface_view.h"

namespace window {

// How long a message stays in the window's title.
inline constexpr std::chrono::seconds kTitleMessageTime{4};
inline constexpr const char* kTitle = "DREVA KOSH";

// Whether a display can be reached: DISPLAY or WAYLAND_DISPLAY is set.
bool display_available();

class Window : public console::KeySource {
 public:
  // Opens the window at the scale, shape and mode the options ask for.
  // Null, with the reason in `error`, when that cannot be done.
  static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The console the window shows, and the keyboard whose lock state the
  // keys of play_keys are typed under (may be null).
  void attach(const console::Console& console, const console::Keyboard* keyboard);
  // Keys as the program reads them, handed out one per wait before any key
  // typed in the window.
  void play_keys(std::vector<std::uint8_t> keys);

  // Shows the console and waits for keys; false once the window is closed.
  bool wait_for_keys(std::vector<std::uint8_t>& keys) override;

  enum class Wake { kKeys, kWoken, kClosed };
  // Shows the console and sleeps until keys are typed (appended to keys),
  // wake() is called, the window is closed, or `at_most` has passed (then
  // kWoken as well).
  Wake wait(std::vector<std::uint8_t>& keys,
            std::optional<std::chrono::milliseconds> at_most = std::nullopt);
  // Ends a wait from another thread.
  void wake();
  // Takes the window off the screen at once (the program is ending).
  void hide();
  // The keys of play_keys not handed out yet, typed as under the lock
  // state given; none are left to hand out afterwards.
  std::vector<std::uint8_t> take_played_keys(console::KeyboardFlags flags);

 private:
  Window(const WindowOptions& options, SDL_Window* window, SDL_Renderer* renderer,
         std::array<SDL_Texture*, 2> textures);
  // Keys typed so far that no wait has handed out yet, without waiting.
  void take_typed_keys(std::vector<std::uint8_t>& keys);
  void handle(const SDL_Event& event);
  void handle_key(const SDL_KeyboardEvent& key);
  void set_fullscreen(bool on);
  void toggle_fullscreen();
  void copy_text();
  void save_picture();
  void show_message(const std::string& message);
  // Draws the console again if anything shown changed; presents the frame
  // when it was drawn or the window needs it.
  void refresh();
  void draw_frame();
  console::BlinkPhase phase_now() const;
  bool has_blinking_cells() const;
  // Milliseconds until the next moment the picture or title changes by
  // itself, or -1 for none.
  int next_change_ms() const;

  // What a picture shows, besides its blink phase.
  struct Content {
    console::Cells cells{};
    int border = -1;
    bool cursor_visible = false;
    console::Position cursor{};
    friend bool operator==(const Content&, const Content&) = default;
  };
  // The part of the picture that differs between two contents.
  static SDL_Rect changed_area(const Content& before, const Content& after);
  // The same for the picture on the window's own pixels, where the blink
  // phase shown may change as well; none when nothing changed.
  static std::optional<SDL_Rect> surface_area(const Content& before, int before_phase, const Content& after,
                                               int after_phase);
  void show_on_surface(const Content& now, int phase);

  WindowOptions options_;
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  // The picture in each blink phase (visible, hidden), streamed: each is
  // drawn when its phase is shown and what it shows has changed, and only
  // the changed part is uploaded.
  std::array<SDL_Texture*, 2> textures_;
  std::array<raster::Image, 2> images_;
  std::array<std::optional<Content>, 2> content_;  // none: not drawn yet
  int shown_phase_ = 0;
  std::vector<std::uint32_t> upload_;  // the changed area as 32-bit pixels
  // Drawing into the window's own pixels instead (no renderer, no
  // textures), and what they show.
  std::unique_ptr<SurfaceView> surface_;
  struct Shown {
    Content content;
    int phase = 0;
  };
  std::optional<Shown> on_surface_;
  SDL_Texture* enlarged_ = nullptr;  // --aspect: the picture enlarged by whole numbers
  int enlarged_x_ = 0, enlarged_y_ = 0;
  std::uint32_t wake_event_;
  const console::Console* console_ = nullptr;
  const console::Keyboard* keyboard_ = nullptr;
  std::vector<std::uint8_t> played_;
  std::size_t next_played_ = 0;
  std::vector<std::uint8_t> typed_;
  bool needs_present_ = true;
  bool woken_ = false;
  bool closed_ = false;
  bool fullscreen_ = false;
  bool window_manager_ = true;
  SDL_Rect windowed_{};  // where the window was before it covered its display itself
  std::optional<std::chrono::steady_clock::time_point> message_until_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace window
