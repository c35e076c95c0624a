/*
 * Cycles the text colour: each press shows "COLORED CODE =" and the number in that colour at row
 * 15, column 30. It stops on "Q" or after code 31.
 */
#include "console/strings.h"
#include "script/screens.h"
#include "script/variables.h"

namespace script {

using console::text;

void colour_test(console::Runtime& rt) {
  auto& v = vars(rt);
  v.colour = 1;
  rt.end_statement();
  rt.clear_screen();
  for (;;) {
    // The first colour shown is 2, since the count starts at 1 and is raised before use.
    v.colour = rt.add(v.colour, 1);
    rt.end_statement();
    rt.set_color(rt.to_integer(v.colour));
    rt.end_statement();
    rt.locate(15, 30);
    rt.print_text(text("COLORED CODE ="));
    rt.print_number(v.colour);
    rt.new_line();
    v.key = rt.read_keys(1);
    if (v.key == text("Q")) return;
    if (v.colour == 31) return;
    rt.clear_screen();
  }
}

}  // namespace script
