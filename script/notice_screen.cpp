/*
 * Ends the title screen with one key wait, then resets the script's variables and the screen
 * before drawing the notice page. The page holds the backdrop, a bar on row 1, a title box and a
 * notice box, each followed by a shade along its right and bottom edges. A final key wait decides
 * what happens next: "Q" ends the program through end_program, and any other key returns to the
 * caller.
 */
#include "console/strings.h"
#include "script/idioms.h"
#include "script/screens.h"
#include "script/variables.h"

namespace script {

using console::text;

void notice_screen(console::Runtime& rt) {
  // The end of the title screen: any key, nothing echoed.
  vars(rt).key = rt.read_keys(1);
  // This resets every script variable, key included, right after the key was read, so the title
  // screen's key is thrown away.
  rt.clear_variables();
  rt.set_color(0, 0, 0);
  rt.clear_screen();

  fill_backdrop(rt);
  rt.locate(1, 1);
  rt.set_color(7, 1, 1);
  rt.print_text(text("   ßETA Ver 0.04 @DREVA KOSH@ FOR QZ, Inc. IN ASSOCIATION w/GLiMMeRS SoftWare   "));
  rt.new_line();

  // The red box with the blinking title.
  draw_box(rt, 3, 2, 7, 75, 7, 4);
  // The shade is offset one row down and one column right of the box. The box covers columns 2 to
  // 78 (75 + 2) and rows 3 to 7. So the bottom run is row 8 from column 3, 77 cells long, and
  // column 79 is shaded on rows 4 to 8.
  draw_shadow(rt, {{8, 3, 77}, {4, 79, 1}, {5, 79, 1}, {6, 79, 1}, {7, 79, 1}, {8, 79, 1}});
  rt.set_color(30, 4);
  rt.locate(5, 21);
  rt.print_text(text(". . . .  D R E V A   K O S H . . . . . "));
  rt.new_line();
  rt.set_color(15, 4);
  rt.locate(6, 33);
  rt.print_text(text("ßETA Ver 0.04"));
  rt.new_line();

  // The blue box with the notice.
  draw_box(rt, 10, 18, 20, 44, 15, 1);
  rt.locate(11, 31);
  rt.set_color(27);
  rt.print_text(text("* * PLEASE READ * *"));
  rt.new_line();
  rt.set_color(15);
  rt.locate(13, 19);
  rt.print_text(text(" @DREVA KOSH@ IS REGARDED AS SHAREWARE....."));
  rt.new_line();
  rt.locate(14, 19);
  rt.print_text(text(" BUT THAT IS  A DISGRACE  TO THE  SHAREWARE "));
  rt.new_line();
  rt.locate(15, 19);
  rt.print_text(text(" PRODUCTS OUT THERE THAT YOU CAN FIND...SO, "));
  rt.new_line();
  rt.locate(16, 19);
  rt.print_text(text(" I WOULD  RATHER CALL  THIS FUNWARE. @DREVA "));
  rt.new_line();
  rt.locate(17, 19);
  rt.print_text(text(" KOSH@  WILL NEVER REQUIRE  REGISTRATION OR "));
  rt.new_line();
  rt.locate(18, 19);
  rt.print_text(text(" ANYTHING LIKE THAT... INSTEAD,  IT'S  HERE "));
  rt.new_line();
  rt.locate(19, 19);
  rt.print_text(text(" FOR THE SIMPLE FACT: I WAS BORED ONE NIGHT!"));
  rt.new_line();
  // The box spans columns 18 to 63 and rows 10 to 20. Its shade is therefore columns 64 and 65 on
  // rows 11 to 20, plus row 21 from column 19, 47 cells long.
  draw_shadow(rt, {{11, 64, 2},
                   {12, 64, 2},
                   {13, 64, 2},
                   {14, 64, 2},
                   {15, 64, 2},
                   {16, 64, 2},
                   {17, 64, 2},
                   {18, 64, 2},
                   {19, 64, 2},
                   {20, 64, 2},
                   {21, 19, 47}});
  rt.set_color(15, 1, 1);

  vars(rt).key = rt.read_keys(1);
  // The comparison is exact, so only an upper-case "Q" ends the program.
  if (vars(rt).key == text("Q")) rt.end_program();
}

}  // namespace script
