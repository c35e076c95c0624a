/*
 * Draws the title screen and returns without waiting for a key; notice_screen does the wait. It
 * sets the keyboard flags and clears to black. It then lays down the backdrop, the row-1 bar, the
 * title box and a smaller disk-ID box with their shades, and places the disk-ID prompt text last,
 * in colour 15 on 1.
 */
#include "console/strings.h"
#include "script/idioms.h"
#include "script/screens.h"

namespace script {

using console::repeat_char;
using console::text;

void title_screen(console::Runtime& rt) {
  rt.set_keyboard_flags(64);  // Caps Lock on, everything else off
  rt.set_color(0, 0, 0);
  rt.clear_screen();
  fill_backdrop(rt);

  // The bar on row 1.
  rt.locate(1, 1);
  rt.set_color(7, 1);
  // Eighty spaces paint the whole bar in the bar's colours before the two labels are placed over
  // it.
  rt.print_text(repeat_char(80, 32));
  rt.new_line();
  rt.locate(1, 1);
  rt.print_text(text("ßETA Ver. v0.04 @DREVA KOSH@"));
  rt.new_line();
  rt.locate(1, 38);
  rt.print_text(text("from GLiMMeRS SoftWare: FUNWARE for ALL"));
  rt.new_line();

  draw_box(rt, 3, 1, 8, 77, 15, 1);
  rt.locate(5, 28);
  rt.print_text(text("░ D R E V A   K O S H ░"));
  rt.new_line();

  draw_box(rt, 11, 24, 17, 30, 15, 1);
  // The title box spans rows 3 to 8 and columns 1 to 79. Its shade is only the bottom run: row 9,
  // columns 2 to 79.
  draw_shadow(rt, {{9, 2, 78}});
  draw_shadow(rt, {{12, 56, 2}, {13, 56, 2}, {14, 56, 2}, {15, 56, 2}, {16, 56, 2}, {17, 56, 2}, {18, 26, 32}});

  rt.set_color(15, 1);
  rt.locate(13, 31);
  rt.print_text(text("Enter Disk ID  ["));
  rt.new_line();
  rt.locate(13, 51);
  rt.print_text(text("]"));
  rt.new_line();
  rt.locate(15, 31);
  rt.print_text(text("*NOTE* THIS IS FOR"));
  rt.new_line();
  rt.locate(16, 29);
  rt.print_text(text(" FUTURE VERSIONS ONLY."));
  rt.new_line();
}

}  // namespace script
