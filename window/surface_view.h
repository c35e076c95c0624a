// The picture drawn straight into the window's own pixels, for displays
// whose graphics are done by the processor anyway: enlarged by the largest
// whole number that fits, centred in the border colour, and only the part
// that changed sent to the display server. No graphics library is loaded.
#pragma once

#include <SDL.h>

#include "raster/image.h"

namespace window {

// Whether the window draws through its own pixels: on X11 when OpenGL
// would run on the processor (no render device, or LIBGL_ALWAYS_SOFTWARE),
// and never for --aspect's smoothing.
bool draw_on_surface(const char* video_driver, bool aspect);

class SurfaceView {
 public:
  explicit SurfaceView(SDL_Window* window) : window_(window) {}

  // Everything is drawn again at the next show (a new size, an exposure,
  // a new border colour).
  void invalidate() { whole_ = true; }
  // Draws `area` of the picture (all of it, and the border, after
  // invalidate) and sends it to the display. False when the window has no
  // pixels to draw in.
  bool show(const raster::Image& picture, SDL_Rect area, raster::Rgb border);

 private:
  SDL_Window* window_;
  bool whole_ = true;
};

}  // namespace window
