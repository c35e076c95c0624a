/*
 * Draws the console picture into an SDL window's own surface, either straight into its 32-bit
 * pixels or into a staging surface that SDL blits over. show keeps state between calls: whole_
 * asks for a full repaint with the border fill, and border_, last_surface_ and last_size_ set it
 * when the border colour, the surface or its size change. shown_ remembers what was drawn, so
 * otherwise only the area it reports is redrawn and sent.
 */
#include "window/surface_view.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "raster/palette.h"
#include "raster/pixels.h"
#include "raster/raster.h"

namespace window {

// Any driver but x11, or aspect, rules this path out; otherwise a non-empty LIBGL_ALWAYS_SOFTWARE
// other than "0" chooses it.
bool draw_on_surface(const char* video_driver, bool aspect) {
  if (aspect || video_driver == nullptr || std::strcmp(video_driver, "x11") != 0) return false;
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (software != nullptr && software[0] != '\0' && std::strcmp(software, "0") != 0) return true;
  // A readable and writable render node among renderD128 to renderD135 means OpenGL can use a
  // device, so the surface is not used.
  for (int node = 128; node < 136; ++node) {
    if (access(("/dev/dri/renderD" + std::to_string(node)).c_str(), R_OK | W_OK) == 0) return false;
  }
  return true;
}

SurfaceView::~SurfaceView() {
  if (staging_ != nullptr) SDL_FreeSurface(staging_);
}

bool SurfaceView::show(const console::Console& screen, console::BlinkPhase phase) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  // The whole-number scale is the smaller of the two ratios, at least 1: a surface three
  // picture-widths wide but two picture-heights tall gives 2.
  const int scale = std::max(1, std::min(surface->w / raster::kImageWidth, surface->h / raster::kImageHeight));
  const int width = raster::kImageWidth * scale;
  const int height = raster::kImageHeight * scale;
  // With scale 1 and a window smaller than the picture, left or top goes negative, which rules out
  // direct drawing and leaves the clipping to the blit.
  const int left = (surface->w - width) / 2;
  const int top = (surface->h - height) / 2;
  // A window smaller than the picture shows its middle.
  const bool direct = surface->format->BytesPerPixel == 4 && left >= 0 && top >= 0;
  // The border colour shows all round the picture: a new one fills the
  // window again. So does a new surface (the window's size changed).
  if (screen.border_colour() != border_) whole_ = true;
  if (surface != last_surface_ || surface->w != last_size_.w || surface->h != last_size_.h) whole_ = true;
  last_surface_ = surface;
  last_size_ = {0, 0, surface->w, surface->h};
  if (whole_) {
    border_ = screen.border_colour();
    const raster::Rgb border = raster::palette_colour(screen.border_colour());
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, border.r, border.g, border.b));
    // The fill erased the picture, so shown_ must draw all of it again.
    shown_.forget();
  }
  raster::PixelTarget target;
  target.scale = scale;
  if (direct) {
    // Leaving the staging path means the window's pixels do not hold what shown_ remembers.
    if (staging_ != nullptr) {
      SDL_FreeSurface(staging_);
      staging_ = nullptr;
      shown_.forget();
    }
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    // Pitch and origin are counted in 32-bit pixels, not bytes.
    target.pitch = surface->pitch / 4;
    target.origin = static_cast<std::uint32_t*>(surface->pixels) + top * target.pitch + left;
    for (int code = 0; code < 16; ++code) {
      const raster::Rgb rgb = raster::palette_colour(code);
      target.colours[static_cast<std::size_t>(code)] = SDL_MapRGB(surface->format, rgb.r, rgb.g, rgb.b);
    }
  } else {
    if (staging_ == nullptr || staging_->w != width || staging_->h != height) {
      if (staging_ != nullptr) SDL_FreeSurface(staging_);
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
      if (staging_ == nullptr) return false;
      shown_.forget();
    }
    target.pitch = staging_->pitch / 4;
    target.origin = static_cast<std::uint32_t*>(staging_->pixels);
    target.colours = raster::packed_colours();
  }
  const std::optional<raster::PictureArea> drawn = shown_.show(screen, phase, target);
  if (direct && SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_Rect changed{0, 0, 0, 0};
  if (drawn) {
    changed = {left + drawn->x * scale, top + drawn->y * scale, drawn->width * scale, drawn->height * scale};
    if (!direct) {
      SDL_Rect from{drawn->x * scale, drawn->y * scale, changed.w, changed.h};
      SDL_Rect to = changed;
      SDL_BlitSurface(staging_, &from, surface, &to);
    }
    // Only what the window holds is sent.
    const SDL_Rect window_area{0, 0, surface->w, surface->h};
    if (SDL_IntersectRect(&changed, &window_area, &changed) == SDL_FALSE) changed = {0, 0, 0, 0};
  }
  bool sent = false;
  if (whole_) {
    sent = SDL_UpdateWindowSurface(window_) == 0;
  } else if (changed.w > 0 && changed.h > 0) {
    sent = SDL_UpdateWindowSurfaceRects(window_, &changed, 1) == 0;
  } else {
    sent = true;
  }
  // A failed send keeps whole_ set, so the next show sends the whole window again.
  whole_ = !sent;
  return sent;
}

}  // namespace window
