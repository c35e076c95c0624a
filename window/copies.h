// What the window hands out on request: the screen as text for the
// clipboard, and where a saved picture goes.
#pragma once

#include <ctime>
#include <string>

#include "console/screen.h"

namespace window {

// The 25 rows as UTF-8 lines, each ended by a newline, without the blanks
// at their ends.
std::string clipboard_text(const console::Console& screen);

// The name of a picture saved at a local time: drevakosh-YYYYMMDD-HHMMSS.png,
// with -2, -3 ... before the extension for the attempt-th try (from 1).
std::string picture_file_name(const std::tm& local_time, int attempt);

}  // namespace window
