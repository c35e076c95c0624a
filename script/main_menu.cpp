#include "console/strings.h"
#include "script/screens.h"
#include "script/variables.h"

namespace script {

using console::text;

void main_menu(console::Runtime& rt) {
  for (;;) {
    rt.set_color(15, 1, 1);
    rt.clear_screen();
    rt.locate(1, 27);
    rt.set_color(30);
    rt.print_text(text("@DREVA KOSH@ ßETA ver 0.04"));
    rt.new_line();
    rt.set_color(15);
    rt.locate(13, 20);
    rt.print_text(text("WOULD YOU LIKE TO SEE THE INTRODUCTION (Y/N)"));
    rt.new_line();
    vars(rt).key = rt.read_keys(1);

    // C and T are not offered on the screen; any other key draws the menu
    // again.
    // The first match wins: the pages of C and T overwrite the key with
    // their own waits.
    if (vars(rt).key == text("Y")) {
      return;
    } else if (vars(rt).key == text("N")) {
      hand_over(rt);
    } else if (vars(rt).key == text("C")) {
      distribution_notice(rt);
    } else if (vars(rt).key == text("T")) {
      colour_test(rt);
    }
  }
}

}  // namespace script
