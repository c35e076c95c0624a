#include "window/geometry.h"

#include <algorithm>
#include <cmath>

namespace window {

Size picture_size(Size picture, int scale, bool aspect) {
  const double height = picture.height * scale * (aspect ? kAspectRowHeight : 1.0);
  return {picture.width * scale, static_cast<int>(std::lround(height))};
}

int default_scale(Size picture, Size desktop, bool aspect) {
  int scale = 1;
  for (int next = 2;; ++next) {
    const Size size = picture_size(picture, next, aspect);
    if (size.height > desktop.height * kDesktopShare || size.width > desktop.width) break;
    scale = next;
  }
  return scale;
}

int fitting_scale(Size picture, Size area, bool aspect) {
  int scale = 1;
  for (int next = 2;; ++next) {
    const Size size = picture_size(picture, next, aspect);
    if (size.width > area.width || size.height > area.height) break;
    scale = next;
  }
  return scale;
}

Placement place_shaped_picture(Size picture, Size output) {
  const double shaped_height = picture.height * kAspectRowHeight;
  const double shape = picture.width / shaped_height;  // width over height
  const auto fits = [&](Size size) { return size.width <= output.width && size.height <= output.height; };
  // The largest size with whole-number columns, and the largest with
  // whole-number rows: whichever is larger is sharp in one direction.
  Size best{};
  for (int next = 1;; ++next) {
    const Size size = picture_size(picture, next, true);
    if (!fits(size)) break;
    best = size;
  }
  for (int next = 1;; ++next) {
    const int height = picture.height * next;
    const Size size{static_cast<int>(std::lround(height * shape)), height};
    if (!fits(size)) break;
    if (static_cast<long>(size.width) * size.height > static_cast<long>(best.width) * best.height) best = size;
  }
  if (best.width == 0) {
    // Smaller than the picture: shrunk smoothly to fit, keeping the shape.
    const double scale = std::min(static_cast<double>(output.width) / picture.width, output.height / shaped_height);
    best = {std::max(1, static_cast<int>(std::lround(picture.width * scale))),
            std::max(1, static_cast<int>(std::lround(shaped_height * scale)))};
  }
  Placement placement;
  placement.rect = {(output.width - best.width) / 2, (output.height - best.height) / 2, best.width, best.height};
  // Enlarged sharp to at least the size shown (exactly, in the whole-number
  // direction), then smoothed down to it.
  placement.prescale_x = std::max(1, (best.width + picture.width - 1) / picture.width);
  placement.prescale_y = std::max(1, (best.height + picture.height - 1) / picture.height);
  return placement;
}

}  // namespace window
