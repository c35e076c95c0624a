/*
 * Shows the three introduction pages, each ended by one key read into the shared key variable.
 * Text is printed piece by piece: chr(34) supplies the double quotes around spoken words, and
 * new_line ends each screen line. Pages 1 and 2 keep whatever colours were set before this routine
 * runs. Page 3 changes the colours before clearing and prints a single line at row 15, column 30.
 */
#include "console/strings.h"
#include "script/screens.h"
#include "script/variables.h"

namespace script {

using console::chr;
using console::text;

// It runs straight through and returns after the third key. The stored key is never compared, so
// every key simply moves on.
void introduction(console::Runtime& rt) {
  // Page 1: the arrival, white on the blue the menu left.
  rt.clear_screen();
  // Two empty lines push the first text line down from the top of the freshly cleared screen.
  rt.new_line();
  rt.new_line();
  // The opening and closing quotes are printed as separate chr(34) calls around each quoted
  // phrase, not inside the text.
  rt.print_text(chr(34));
  rt.print_text(text("GREETINGS,"));
  rt.print_text(chr(34));
  rt.print_text(text(" THE BUTLER HAD SAID TO YOU, AFTER ANSWERING THE DOOR AND"));
  rt.new_line();
  rt.print_text(text("TAKING YOUR COAT. "));
  rt.print_text(chr(34));
  rt.print_text(text("THE OTHERS ARE JUST DOWN HERE. IF YOU WOULD WALK THIS WAY."));
  rt.print_text(chr(34));
  rt.new_line();
  rt.print_text(text("MIMICING THE BUTLER'S WALK, YOU FOLLOWED HIM INTO WHAT APPEARED TO BE THE"));
  rt.new_line();
  rt.print_text(text("DINING ROOM OF THIS LARGE CASTLE. THE BUTLER STEPS TO ONE SIDE, WAVING HIS"));
  rt.new_line();
  rt.print_text(text("ARM TO ONE SIDE TO ALLOW YOU IN, YOU HEAR THE BUTLER WHISPER, "));
  rt.print_text(chr(34));
  rt.print_text(text("BY THE WAY,"));
  rt.new_line();
  rt.print_text(text("THAT WASN'T FUNNY..."));
  rt.print_text(chr(34));
  rt.new_line();
  rt.new_line();
  rt.print_text(text("YOU WERE QUITE SURPRISED TO SEE ALL BEST BUDDIES SITTING AROUND THE TABLE."));
  rt.new_line();
  rt.print_text(text("THEY, LIKE YOU, LOOKED JUST AS STUNNED. YOU TOOK THE FINAL REMAINING EMPTY"));
  rt.new_line();
  rt.print_text(text("SEAT, AND BEFORE YOU COULD OPEN YOUR MOUTH TO SPEAK A WORD, TWO SHADOWS"));
  rt.new_line();
  rt.print_text(text("ENTERED THE ROOM FROM THE FAR SIDE. IT WAS BOJ AND KRELD... THE TWO THAT"));
  rt.new_line();
  rt.print_text(text("HAD INVITED YOU HERE, VIA THAT STRANGE POST CARD WITH THE WEIRD RED WRITING"));
  rt.new_line();
  rt.print_text(text("WITH THE CASTLE IN THE BACK GROUND, SAYING ALL YOU HAD TO DO WAS STAY ONE"));
  rt.new_line();
  rt.print_text(text("NIGHT AND THE "));
  rt.print_text(chr(34));
  rt.print_text(text("REWARD"));
  rt.print_text(chr(34));
  rt.print_text(text(" WAS ALL YOURS... WHAT REWARD, YOU DID NOT KNOW, BUT"));
  rt.new_line();
  rt.print_text(text("YOU WEREN'T ABOUT TO MISS THE CHANCE."));
  rt.new_line();
  rt.new_line();
  rt.print_text(text("KRELD AND BOJ BEGUN TO SPEAK, AND YOU TOOK THIS GOLDEN OPPORTUNITY TO TAKE"));
  rt.new_line();
  rt.print_text(text("A LOOK AROUND THE TABLE TO SEE WHO ALL IS HERE: NATURALLY, BOJ AND KRELD WERE"));
  rt.new_line();
  rt.print_text(text("AT THE FRONT, THEN UL AND HIS WIFE, ZORIVEL; NEXT TO HER, DWENK AND HIS WIFE,"));
  rt.new_line();
  rt.print_text(text("QUILA; NEXT TO HER, DROM AND HIS WIFE, TRISK; NEXT TO HER, VOB AND HIS WIFE,"));
  rt.new_line();
  rt.print_text(text("ANSELKA; NEXT TO HER, GORSK AND HIS WIFE, HALVEN."));
  rt.new_line();
  // The key is stored but not tested. Any single key leads to page 2.
  vars(rt).key = rt.read_keys(1);

  // Page 2: the hosts' quarrel.
  rt.clear_screen();
  rt.new_line();
  rt.new_line();
  // Five spaces indent each spoken line of the quarrel, and its quotes follow the indent.
  rt.print_text(text("     "));
  rt.print_text(chr(34));
  rt.print_text(text("AS YOU MIGHT HAVE NOTICED,"));
  rt.print_text(chr(34));
  rt.print_text(text(" KRELD HAD BEGUN."));
  rt.new_line();
  rt.print_text(text("     "));
  rt.print_text(chr(34));
  rt.print_text(text("I THOUGHT I WAS SUPPOSED TO START THIS THING OFF?"));
  rt.print_text(chr(34));
  rt.print_text(text(" BOJ HAS INTERJECTED."));
  rt.new_line();
  rt.print_text(text("     "));
  rt.print_text(chr(34));
  rt.print_text(text("NO, I THOUGHT WE AGREED YOU WERE GONNA CLOSE THE FINAL SPEECH?"));
  rt.print_text(chr(34));
  rt.new_line();
  rt.print_text(text("     "));
  rt.print_text(chr(34));
  rt.print_text(text("OHHHH NO YOU DON'T. DON'T TRY TO SWITCH THE WORDS AROUND ON ME!"));
  rt.print_text(chr(34));
  rt.new_line();
  rt.print_text(text("     "));
  rt.print_text(chr(34));
  rt.print_text(text("DUUUUUDDDDDDDE. NO WAY! DUDE, YOU'RE SCREWING IT UP!"));
  rt.print_text(chr(34));
  rt.new_line();
  rt.print_text(text("     "));
  rt.print_text(chr(34));
  rt.print_text(text("WELL, I THOUGHT OF THIS, I SHOULD BE ABLE TO MESS IT UP!"));
  rt.print_text(chr(34));
  rt.new_line();
  rt.print_text(text("     "));
  rt.print_text(chr(34));
  rt.print_text(text("*YOU* THOUGHT OF IT?! GET OUT OF HERE!"));
  rt.print_text(chr(34));
  rt.new_line();
  // Three new_lines leave two blank lines before the closing sentence of page 2.
  rt.new_line();
  rt.new_line();
  rt.print_text(text("     JUST WHEN IT SEEMED THINGS WERE GOING TO ESCALATE INTO A FIGHT..."));
  rt.new_line();
  // This is the second wait. As on page 1, its key is overwritten without being checked.
  vars(rt).key = rt.read_keys(1);

  // Page 3: the lights go out; black from here on.
  rt.set_color(0, 0, 0);
  // The colour is set before clear_screen so that the clear uses it.
  rt.clear_screen();
  rt.set_color(15);
  // This places the single line of page 3 away from the top: row 15, column 30.
  rt.locate(15, 30);
  rt.print_text(text("THE LIGHTS WENT OUT!"));
  rt.new_line();
  // This is the last wait of the introduction. The caller's next screen follows whatever key is
  // pressed.
  vars(rt).key = rt.read_keys(1);
}

}  // namespace script
