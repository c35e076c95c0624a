#include "script/script.h"

#include "script/screens.h"

namespace script {

void run(console::Runtime& rt) {
  rt.start_program();
  title_screen(rt);
  notice_screen(rt);
  main_menu(rt);  // back here only for "Y"
  introduction(rt);
  blackout_scene(rt);
  closing_note(rt);
  hand_over(rt);
}

}  // namespace script
