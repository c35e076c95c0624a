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

Placement place_shaped_picture(Size picture, Size output) {
  // The largest whole-number scale whose size fits, or a smaller share of 1.
  double scale = 0;
  for (int next = 1;; ++next) {
    const Size size = picture_size(picture, next, true);
    if (size.width > output.width || size.height > output.height) break;
    scale = next;
  }
  const double shaped_height = picture.height * kAspectRowHeight;
  if (scale == 0) scale = std::min(static_cast<double>(output.width) / picture.width, output.height / shaped_height);
  const int width = std::max(1, static_cast<int>(std::lround(picture.width * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(shaped_height * scale)));
  Placement placement;
  placement.rect = {(output.width - width) / 2, (output.height - height) / 2, width, height};
  placement.prescale_x = std::max(1, static_cast<int>(std::floor(scale)));
  placement.prescale_y = std::max(1, static_cast<int>(std::ceil(scale * kAspectRowHeight)));
  return placement;
}

}  // namespace window
