/*
 * Shows a dialogue in the dark, one line per screen. For each line, it clears the screen, reseeds
 * the random numbers from the timer, draws a row and a column, prints the line in the speaker's
 * colour, and waits for one key. Two centred closing cards follow, each also waiting for a key.
 */
#include <cstdint>

#include "console/clock_random.h"
#include "console/strings.h"
#include "script/screens.h"
#include "script/variables.h"

namespace script {

using console::floor_int;
using console::text;

namespace {

// A line of the dialogue: its text, the speaker's colour and the number of
// columns its place is drawn from.
struct DialogueLine {
  const char* text;
  // Passed unchanged to set_color.
  std::int16_t colour;
  // The column is drawn from 1 to this number, so larger values let a line start further right.
  std::int16_t k;
};

constexpr DialogueLine kDialogue[] = {
    {"[BOJ]: HEY THE LIGHTS WENT OUT!", 1, 40},
    {"[KRELD]: FAST, AREN'T YOU?", 2, 40},
    {"[OKU]: <ENTERING THE ROOM> HEY! THE LIGHTS ARE OUT!", 5, 15},
    {"[KRELD]: I SEE YOUR WIFE IS AS FAST AS YOU!", 2, 30},
    {"[DWENK]: I'M SCARED!", 4, 40},
    {"[QUILA]: DON'T WORRY, BABY, I'M HERE!", 13, 30},
    {"[DROM]: YEAH! YOU HAVE QUILA TO PROTECT YA, BIG GUY!", 6, 20},
    {"[TRISK]: WILL YOU STOP IT, DROMALD?!", 7, 30},
    {"[ULLIE]: NO GUYS BETTER BE NEAR ZORIVEL WHEN THE LIGHTS COME ON!", 8, 10},
    {"[ZORIVEL]: WILL YOU JUST CALM DOWN?!", 9, 40},
    {"[VOB]: FOR GOD'S SAKE, SOMEONE GO TURN ON THE LIGHTS!", 10, 15},
    {"[ANSELKA]: <GLUB, GLUB, GLUB>", 11, 40},
    {"[VOB]: <EASED> UM, NEVER MIND ABOUT THOSE *OH!* LIGHTS...", 10, 10},
    {"[GORSK]: I CAN USE MY INDIAN SKILLS!", 12, 40},
    {"[UL]: UM, TO DO WHAT, GORSK?", 8, 40},
    {"[VOB]: OH YES BABY! YES!", 10, 40},
    {"[HALVEN]: WHAT'S GOING ON OVER THERE?", 3, 40},
    {"[OKU]: IT'S BETTER NOT TO KNOW...", 5, 40},
    {"[GORSK]: TO CAREFULLY NAVIGATE THROUGH THE HOUSE!", 12, 10},
    {"[UL]: AND THEN DO WHAT?", 8, 40},
    {"[GORSK]: UM, TURN ON THE LIGHTS OR SOMETHING.", 12, 20},
    {"[OKU]: I THINK WE BETTER HOLD OFF ON THE LIGHTS.", 5, 30},
    {"[QUILA]: WE CAN'T! MY DWENKY-POO IS A-SCARED!", 13, 40},
    {"[DWENK]: <WHIMPERING> AM NOT...", 4, 40},
    {"[VOB]: OH, BABY! DON'T BITE! OUCH!", 10, 40},
    {"[DROM]: HEY, I HAVEN'T HEARD FROM BOJ IN AWHILE...", 6, 40},
    {"[TRISK]: OR FROM KRELD FOR THAT MATTER...", 7, 40},
    {"[VOB]: IT TICKLES WHEN YOU DO THAT WITH YOUR TONGUE!", 10, 30},
    {"[ZORIVEL]: DO YOU THINK THEY DITCHED US?", 9, 30},
    {"[VOB]: I NEVER COULD FIGURE OUT HOW YOU DO THAT...", 10, 20},
    {"[GORSK]: MAYBE THEY WENT TO TURN ON THE LIGHTS?", 12, 15},
    {"[EVERYONE]: DOUBT IT!", 14, 40},
    {"[OKU]: YOU KNOW WHAT JOKERS THEY ARE!", 5, 40},
    {"[TRISK]: DO YOU THINK THIS WHOLE THING IS A JOKE?", 7, 10},
    {"[OKU]: I DON'T FIND BOJ'S JOKES FUNNY.", 5, 40},
    {"[DWENK]: ME NEITHER!", 4, 40},
};

}  // namespace

void blackout_scene(console::Runtime& rt) {
  auto& v = vars(rt);
  // Each line alone on black, at a place drawn after reseeding from the
  // clock, so lines shown within one tick share their row.
  for (const DialogueLine& line : kDialogue) {
    rt.clear_screen();
    rt.randomize(rt.timer_seconds());
    // If rnd gives 0.5, the row is floor(10) + 1 = 11; rows run 1-20 when rnd stays below 1.
    v.row = rt.to_integer(rt.add(floor_int(rt.multiply(rt.rnd(), 20)), 1));
    rt.end_statement();
    // With the same 0.5 and k 40, the column is floor(20) + 1 = 21.
    v.column = rt.to_integer(rt.add(floor_int(rt.multiply(rt.rnd(), line.k)), 1));
    rt.end_statement();
    rt.locate(v.row, v.column);
    rt.set_color(line.colour);
    rt.print_text(text(line.text));
    rt.new_line();
    v.key = rt.read_keys(1);
  }

  rt.clear_screen();
  // The eleven characters fill columns 34-44; the colour set here carries over to the next card.
  rt.locate(13, 34);
  rt.set_color(15);
  rt.print_text(text("SUDDENLY..."));
  rt.new_line();
  v.key = rt.read_keys(1);

  rt.clear_screen();
  // The 24 characters fill columns 29-52.
  rt.locate(13, 29);
  rt.print_text(text("THE LIGHTS CAME BACK ON!"));
  rt.new_line();
  v.key = rt.read_keys(1);
}

}  // namespace script
