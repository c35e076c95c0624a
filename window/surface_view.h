// The picture drawn straight into the window's own pixels, for displays
// whose graphics are done by the processor anyway: enlarged by the largest
// whole number that fits, centred in the border colour, only the cells
// that changed drawn (enlarged in the same pass) and only their part sent
// to the display server. No graphics library is loaded.
#pragma once

#include <SDL.h>

#include "console/blink.h"
#include "console/screen.h"
#include "raster/shown_screen.h"

namespace window {

// Whether the window draws through its own pixels: on X11 when OpenGL
// would run on the processor (no render device, or LIBGL_ALWAYS_SOFTWARE),
// and never for --aspect's smoothing.
bool draw_on_surface(const char* video_driver, bool aspect);

class SurfaceView {
 public:
  explicit SurfaceView(SDL_Window* window) : window_(window) {}
  ~SurfaceView();
  SurfaceView(const SurfaceView&) = delete;
  SurfaceView& operator=(const SurfaceView&) = delete;

  // Everything is drawn again at the next show (a new size, an exposure).
  void invalidate() { whole_ = true; }
  // Draws what changed of the screen in the phase (all of it, and the
  // border around, after invalidate) and sends it to the display. False
  // when the window has no pixels to draw in.
  bool show(const console::Console& screen, console::BlinkPhase phase);

 private:
  SDL_Window* window_;
  bool whole_ = true;
  int border_ = -1;  // the border colour the window shows round the picture
  // The window's pixels drawn last, and their size: others are new.
  SDL_Surface* last_surface_ = nullptr;
  SDL_Rect last_size_{};
  raster::ShownScreen shown_;
  // Where the window's pixels are not 32 bits or do not hold the whole
  // enlarged picture: the picture drawn here and copied over (clipped,
  // converted) by SDL.
  SDL_Surface* staging_ = nullptr;
};

}  // namespace window
