// The program's icon, drawn by the raster: a square of the title screen
// around the box with the game's name, scaled to the usual icon sizes.
#pragma once

#include <vector>

#include "console/screen.h"
#include "raster/image.h"

namespace tools {

// The sizes a desktop looks for, in pixels.
inline const std::vector<int> kIconSizes = {16, 32, 48, 64, 128, 256};
// The side of the square taken from the title screen's picture.
inline constexpr int kIconSource = 256;

// The square of the picture centred on the game's name in the title
// screen's box, from the top of the text area down. Throws
// std::runtime_error when the screen shows no name.
raster::Image title_icon_square(const console::Console& title_screen);

// The picture at another size, each pixel the average of the area it
// covers.
raster::Image scale_area_average(const raster::Image& image, int width, int height);

}  // namespace tools
