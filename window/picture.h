// The raster's picture of a screen in the window: each blink phase drawn
// when it is shown and what it shows has changed, only the changed part
// uploaded; on the screen through a renderer that scales it by whole
// numbers (or to the 4:3 shape of --aspect), or, where OpenGL would run on
// the processor, straight into the window's own pixels.
#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "console/blink.h"
#include "console/screen.h"
#include "raster/raster.h"
#include "raster/shown_screen.h"
#include "window/geometry.h"
#include "window/surface_view.h"

namespace window {

// The picture with its border: 752 x 432 pixels.
inline constexpr Size kPicture{raster::kImageWidth, raster::kImageHeight};

class Picture {
 public:
  // What draws the picture in the window: its own pixels (on_surface) or a
  // renderer with two streaming textures. Null, with the reason in `error`,
  // when the window cannot be drawn in.
  static std::unique_ptr<Picture> create(SDL_Window* window, bool on_surface, bool aspect, std::string& error);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Shows the screen in the phase: draws what changed, and puts the frame
  // on the window when something was drawn or the window needs it.
  void show(const console::Console& screen, console::BlinkPhase phase);
  // The window needs the whole frame again (uncovered, resized, fullscreen).
  void expose() { needs_present_ = true; }
  // The renderer's textures lost their pixels: everything is uploaded again.
  void textures_lost();

 private:
  Picture(SDL_Window* window, bool aspect);

  void draw_frame(int border);

  SDL_Window* window_;
  bool aspect_;
  SDL_Renderer* renderer_ = nullptr;
  // The picture in each blink phase (visible, hidden), streamed: each is
  // drawn when its phase is shown, only the cells that changed, and only
  // their part uploaded.
  std::array<SDL_Texture*, 2> textures_{};
  std::array<std::vector<std::uint32_t>, 2> pixels_;  // the textures' pixels
  std::array<raster::ShownScreen, 2> shown_;           // what each shows
  int shown_phase_ = 0;
  // Drawing into the window's own pixels instead (no renderer, no
  // textures).
  std::unique_ptr<SurfaceView> surface_;
  SDL_Texture* enlarged_ = nullptr;  // --aspect: the picture enlarged by whole numbers
  int enlarged_x_ = 0, enlarged_y_ = 0;
  bool needs_present_ = true;
};

}  // namespace window
