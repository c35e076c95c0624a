// Where a picture the window saves goes.
#pragma once

#include <ctime>
#include <string>

#include "console/screen.h"

namespace window {

// The name of a picture saved at a local time: drevakosh-YYYYMMDD-HHMMSS.png,
// with -2, -3 ... before the extension for the attempt-th try (from 1).
std::string picture_file_name(const std::tm& local_time, int attempt);

}  // namespace window
