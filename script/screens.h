// The screens of the presentation script, in the order they are shown.
#pragma once

#include "console/runtime.h"

namespace script {

// Switches Caps Lock on and draws the title screen.
void title_screen(console::Runtime& rt);
// Waits on the title screen, resets the variables, draws the notice and
// waits again: "Q" ends the program, any other key goes on.
void notice_screen(console::Runtime& rt);
// Shows the menu until a key it acts on: returns on "Y"; "N" hands over;
// "C" and "T" show the distribution notice and the colour test and come
// back to the menu.
void main_menu(console::Runtime& rt);
// Steps through the foreground codes 2-31, one page each, until "Q" or the
// page for 31.
void colour_test(console::Runtime& rt);
// The page saying the game may be passed on freely; any key leaves.
void distribution_notice(console::Runtime& rt);
// The two narration pages and "THE LIGHTS WENT OUT!".
void introduction(console::Runtime& rt);
// The 36 lines of dialogue in the dark, then the lights come back on.
void blackout_scene(console::Runtime& rt);
// The note on the table, ended by one key.
void closing_note(console::Runtime& rt);
// Starts the game's main module; comes back only as a run-time error.
[[noreturn]] void hand_over(console::Runtime& rt);

}  // namespace script
