/*
 * Draws the three shapes the title and notice screens share: an 80-column backdrop of ▓ cells, a
 * double-line frame with a blank interior, and runs of shade cells. Each routine moves the cursor
 * itself and leaves its last colour set, so callers set their own colour afterwards. The loop
 * counters are kept in the script's shared variables rather than in locals.
 */
#include "script/idioms.h"
#include "script/variables.h"

namespace script {

using console::chr;
using console::Concat;
using console::repeat_char;

void fill_backdrop(console::Runtime& rt) {
  auto& v = vars(rt);
  // This covers 22 rows, 2 through 23; the float counter goes through to_integer before it is used
  // as a row.
  for (v.backdrop_row = 2; v.backdrop_row <= 23; v.backdrop_row += 1) {
    rt.locate(rt.to_integer(v.backdrop_row), 1);
    rt.set_color(1, 7);
    rt.print_text(repeat_char(80, 178));
    rt.new_line();
  }
}

void draw_box(console::Runtime& rt, std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t inner,
              std::int16_t fg, std::int16_t bg) {
  auto& v = vars(rt);
  rt.locate(top, left);
  rt.set_color(fg, bg);
  rt.print_text(Concat() << chr(201) << repeat_char(inner, 205) << chr(187));
  rt.new_line();
  v.side_limit = static_cast<float>(bottom - 1);
  v.side_step = 1;
  // The side rows run from top+1 to bottom-1. With top 3 and bottom 7 that is rows 4 to 6. When
  // bottom is top+1, no side row is drawn.
  for (v.side_row = static_cast<float>(top + 1); v.side_row <= v.side_limit; v.side_row += v.side_step) {
    rt.locate(rt.to_integer(v.side_row), left);
    rt.print_text(Concat() << chr(186) << repeat_char(inner, 32) << chr(186));
    rt.new_line();
  }
  rt.locate(bottom, left);
  rt.print_text(Concat() << chr(200) << repeat_char(inner, 205) << chr(188));
  rt.new_line();
}

void draw_shadow(console::Runtime& rt, std::initializer_list<ShadeRun> runs) {
  rt.set_color(8, 8);
  for (const ShadeRun& run : runs) {
    rt.locate(run.row, run.column);
    rt.print_text(repeat_char(run.count, 178));
    rt.new_line();
  }
}

}  // namespace script
