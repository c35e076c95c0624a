#include "console/strings.h"
#include "script/screens.h"
#include "script/variables.h"

namespace script {

using console::chr;
using console::text;

// Shows a notice on the distribution terms. One line is printed at row 2 from column 8 in colour
// 30, the body follows in rows 4-23 in colours 15, 1 and 1, and then it waits for one key.
void distribution_notice(console::Runtime& rt) {
  rt.clear_screen();
  rt.locate(2, 8);
  rt.set_color(30);
  rt.print_text(text("* * * @DREVA KOSH@ IS FUNWARE: COPY IT, SHARE IT, PASS IT ON * * *"));
  rt.new_line();
  rt.set_color(15, 1, 1);
  // This new_line leaves row 3 blank.
  rt.new_line();

  // Rows 4-23, each from column 1 where the new_line before it left the cursor.
  rt.print_text(text("     THOUGH "));
  // chr(34) is the double quote that wraps the name.
  rt.print_text(chr(34));
  rt.print_text(text("@DREVA KOSH@"));
  rt.print_text(chr(34));
  rt.print_text(text(" IS NOT COPYRIGHTED IN ANY WAY SHAPE OR FORM - SINCE"));
  rt.new_line();
  rt.print_text(text("IT IS REGARDED AS "));
  rt.print_text(chr(34));
  rt.print_text(text("SHAREWARE"));
  rt.print_text(chr(34));
  rt.print_text(text(" IT CAN BE DISTRIBUTED FREELY, WITH NO PAYMENT/"));
  rt.new_line();
  rt.print_text(text("RECOGNITION/REGISTERATION FEE TO IT'S AUTHOR(S)/CREATOR(S)/PROGRAMMER(S)."));
  rt.new_line();
  // Each empty new_line leaves a blank row between paragraphs, at rows 7, 10 and 13.
  rt.new_line();
  rt.print_text(text("     PLEASE DISTRUBUTE FREELY. HACK AWAY AT THE SOFTWARE, CRACK THE CODE, AND"));
  rt.new_line();
  rt.print_text(text("DO WHATEVER YOU WANT WITH IT - JUST DON'T SELL IT OR CALL IT YOUR OWN, OKAY?"));
  rt.new_line();
  rt.new_line();
  rt.print_text(text("     THE LAYOUT IN NO WAY, INTENTIONALLY MIMICS NOR MOCKS ANY OTHER SOFTWARE"));
  rt.new_line();
  rt.print_text(text("LAYOUT(S) AND/OR COMPANY('S) SOFTWARE LAYOUT(S)."));
  rt.new_line();
  rt.new_line();
  rt.print_text(text("     @DREVA KOSH@ AND THE TEXT FOUND WITHIN THE GAME, IN NO WAY INTENTIONALLY"));
  rt.new_line();
  rt.print_text(text("RIDICULES ANY COMPANY(S) - DISPITE *ANY* AMAZING SIMILARITIES TO NAMES AND/OR"));
  rt.new_line();
  rt.print_text(text("COMPANY NAME(S) MENTIONED WITHIN. AGAIN, ANY SIMILIARITY CAN BE BLAMED ON"));
  rt.new_line();
  rt.print_text(text("THAT WONDERFUL THING CALLED COINCIDENCE. ie, A COMPANY CALLED VODER EDOD"));
  rt.new_line();
  rt.print_text(text("DOES NOT IN ANY WAY MOCK A COMPANY NAME THAT SOUNDS SIMILIAR TO THAT. NOR DO"));
  rt.new_line();
  rt.print_text(text("COMPANY INITIALS MENTIONED IN THE GAME, MIMIC/MOCK ANY REAL COMPANY INITIAL"));
  rt.new_line();
  rt.print_text(text("NAMES THAT MAY HAVE THE SAME INITIALS. ie, IN @DREVA KOSH@ THERE IS AN EVIL"));
  rt.new_line();
  rt.print_text(text("COOPERATION CALLED "));
  rt.print_text(chr(34));
  rt.print_text(text("N.D.C."));
  rt.print_text(chr(34));
  rt.print_text(text(" WHICH STANDS FOR "));
  rt.print_text(chr(34));
  rt.print_text(text("NATIONWIDE DISCUSSION of"));
  rt.new_line();
  // The quoted phrase started on the previous row closes here, on row 22.
  rt.print_text(text("CALAMITIES"));
  rt.print_text(chr(34));
  rt.print_text(text(" AND IN NO WAY MIMICS/MOCKS ANY COMAPNY NAME NATIONWIDE, WHICH MIGHT"));
  rt.new_line();
  rt.print_text(text("HAVE THOSE SAME INITIALS AND/OR JOB DESCRIPTION(S)."));
  // Leaves the cursor on row 24.
  rt.new_line();

  // Stores the pressed key in the shared variables.
  vars(rt).key = rt.read_keys(1);
}

}  // namespace script
