// The drawing idioms of the first two screens: the shaded backdrop, the
// double-line box and its grey shade.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "console/runtime.h"

namespace script {

// A run of shade cells: row, first column, count.
struct ShadeRun {
  std::int16_t row;
  std::int16_t column;
  std::int16_t count;
};

// Rows 2-23 of ▓ in blue on light grey; the new_line after the last one
// scrolls the screen up by a line.
void fill_backdrop(console::Runtime& rt);

// A box from row top to row bottom, inner + 2 cells wide from column left,
// frame and blank interior in fg on bg.
void draw_box(console::Runtime& rt, std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t inner,
              std::int16_t fg, std::int16_t bg);

// Runs of ▓ in dark grey on black.
void draw_shadow(console::Runtime& rt, std::initializer_list<ShadeRun> runs);

}  // namespace script
