#include "console/strings.h"
#include "script/screens.h"
#include "script/variables.h"

namespace script {

using console::chr;
using console::text;

void closing_note(console::Runtime& rt) {
  rt.set_color(15, 1, 1);
  rt.clear_screen();
  rt.locate(1, 23);
  rt.print_text(text("... AND THAT'S WHEN IT ALL BEGAN..."));
  rt.new_line();
  rt.new_line();
  rt.locate(3, 28);
  rt.print_text(text("THE NOTE ON THE TABLE READ:"));
  rt.new_line();
  rt.new_line();
  // The letter opens with a double quote that is never closed.
  rt.print_text(chr(34));
  rt.print_text(text("WELCOME TO HORROR POINT. LET US ASSURE YOU, ONLY ONE OF YOU WILL REMAIN"));
  rt.new_line();
  rt.print_text(text(" BY SUNRISE. HOW ALL OF YOU OTHERS WILL BE - DISMISSED, SO TO SPEAK, DEPENDS"));
  rt.new_line();
  rt.print_text(text(" ON THE ACTIONS YOU TAKE."));
  rt.new_line();
  rt.print_text(text(" THOUGH I DO ASSURE YOU THIS - THE FINAL REWARD... IS WELL WORTH THE WAIT."));
  rt.new_line();
  rt.print_text(text("                      SINCERELY SIGNED,"));
  rt.new_line();
  rt.print_text(text("                             YOUR HAUNTING HOSTS."));
  rt.new_line();
  vars(rt).key = rt.read_keys(1);
}

void hand_over(console::Runtime& rt) {
  // The one program position that is part of the outside behaviour: a failed
  // hand-over is reported at 10566.
  rt.chain_to(text("DREVAV4.DAT"), console::Site::fixed(10566));
}

}  // namespace script
