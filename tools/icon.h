// The program's icon, drawn for each size with the raster's font and
// palette: the initials D K (D alone where two letters would not read) in
// bright white on blue, in a yellow frame of the screen's box style (a
// double line from 32 pixels up), the letters enlarged by whole numbers.
#pragma once

#include <vector>

#include "raster/image.h"

namespace tools {

// The sizes a desktop looks for, in pixels.
inline const std::vector<int> kIconSizes = {16, 32, 48, 64, 128, 256};

// The colours, as palette numbers.
inline constexpr int kIconBackground = 1;  // blue
inline constexpr int kIconFrame = 14;      // yellow
inline constexpr int kIconLetters = 15;    // bright white

// Where the letters went and how large: for the tests and the curious.
struct IconLayout {
  int frame_width = 0;  // each line of the frame
  bool double_frame = false;
  int letters = 0;      // 1 (D) or 2 (D K)
  int scale_x = 1, scale_y = 1;
  int x = 0, y = 0;     // the top left of the first letter's ink
};

IconLayout icon_layout(int size);
raster::Image draw_icon(int size);

}  // namespace tools
