#include "window/surface_view.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace window {

bool draw_on_surface(const char* video_driver, bool aspect) {
  if (aspect || video_driver == nullptr || std::strcmp(video_driver, "x11") != 0) return false;
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (software != nullptr && software[0] != '\0' && std::strcmp(software, "0") != 0) return true;
  for (int node = 128; node < 136; ++node) {
    if (access(("/dev/dri/renderD" + std::to_string(node)).c_str(), R_OK | W_OK) == 0) return false;
  }
  return true;
}

bool SurfaceView::show(const raster::Image& picture, SDL_Rect area, raster::Rgb border) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  const int scale = std::max(1, std::min(surface->w / picture.width(), surface->h / picture.height()));
  const int left = (surface->w - picture.width() * scale) / 2;
  const int top = (surface->h - picture.height() * scale) / 2;
  if (whole_) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, border.r, border.g, border.b));
    area = {0, 0, picture.width(), picture.height()};
  }
  // The window's part of the area: a window smaller than the picture
  // shows its middle.
  const int x0 = std::max(area.x, (-left + scale - 1) / scale);
  const int x1 = std::min(area.x + area.w, (surface->w - left) / scale);
  const int y0 = std::max(area.y, (-top + scale - 1) / scale);
  const int y1 = std::min(area.y + area.h, (surface->h - top) / scale);
  if (x0 < x1 && y0 < y1) {
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    raster::Rgb last{0, 0, 0};
    Uint32 mapped = SDL_MapRGB(surface->format, 0, 0, 0);
    const auto map = [&](raster::Rgb rgb) {
      if (!(rgb == last)) {
        last = rgb;
        mapped = SDL_MapRGB(surface->format, rgb.r, rgb.g, rgb.b);
      }
      return mapped;
    };
    const int bytes = surface->format->BytesPerPixel;
    // The usual X11 layout packs without asking SDL pixel by pixel.
    const bool packed = bytes == 4 && surface->format->Rmask == 0xFF0000 && surface->format->Gmask == 0xFF00 &&
                        surface->format->Bmask == 0xFF;
    for (int y = y0; y < y1; ++y) {
      auto* row = static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(top + y * scale) * surface->pitch;
      if (bytes == 4) {
        auto* out = reinterpret_cast<Uint32*>(row) + left + x0 * scale;
        for (int x = x0; x < x1; ++x) {
          const raster::Rgb rgb = picture.at(x, y);
          const Uint32 value = packed ? (0xFF000000u | Uint32{rgb.r} << 16 | Uint32{rgb.g} << 8 | rgb.b) : map(rgb);
          if (scale == 1) {
            *out++ = value;
          } else {
            for (int i = 0; i < scale; ++i) *out++ = value;
          }
        }
      } else {
        for (int x = x0; x < x1; ++x) {
          const Uint32 value = map(picture.at(x, y));
          for (int i = 0; i < scale; ++i) {
            std::memcpy(row + static_cast<std::ptrdiff_t>(left + x * scale + i) * bytes, &value,
                        static_cast<std::size_t>(bytes));
          }
        }
      }
      // The other rows of the enlarged pixel repeat the first.
      const auto span = static_cast<std::size_t>((x1 - x0) * scale * bytes);
      Uint8* first = row + static_cast<std::ptrdiff_t>(left + x0 * scale) * bytes;
      for (int i = 1; i < scale; ++i) std::memcpy(first + static_cast<std::ptrdiff_t>(i) * surface->pitch, first, span);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  }
  bool sent = false;
  if (whole_) {
    sent = SDL_UpdateWindowSurface(window_) == 0;
  } else if (x0 < x1 && y0 < y1) {
    const SDL_Rect changed{left + x0 * scale, top + y0 * scale, (x1 - x0) * scale, (y1 - y0) * scale};
    sent = SDL_UpdateWindowSurfaceRects(window_, &changed, 1) == 0;
  } else {
    sent = true;
  }
  whole_ = !sent;
  return sent;
}

}  // namespace window
