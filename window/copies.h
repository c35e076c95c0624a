// What the window hands out on request: the picture saved as a file (its
// text is console::screen_text).
#pragma once

#include <ctime>
#include <string>

#include "console/screen.h"
#include "raster/image.h"

namespace window {

// The name of a picture saved at a local time: drevakosh-YYYYMMDD-HHMMSS.png,
// with -2, -3 ... before the extension for the attempt-th try (from 1).
std::string picture_file_name(const std::tm& local_time, int attempt);

// Saves a picture as a new PNG file in `folder`, named for the local time
// (the next free attempt). Returns what to tell the user: "saved" and the
// file's full name, or why it could not be saved.
std::string save_picture_file(const raster::Image& picture, const std::tm& local_time, const std::string& folder);

}  // namespace window
