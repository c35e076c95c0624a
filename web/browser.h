// The calls from the program into the page. The work is done by the glue
// in web/page.js; these only carry values across.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "web/frame.h"

namespace web::browser {

// One key press (a KeyboardEvent, an on-screen key) or text typed through
// an input method, as the page received it.
struct KeyEvent {
  std::string key;   // KeyboardEvent.key; empty for typed text
  std::string code;  // KeyboardEvent.code; may be empty
  std::string text;  // typed text; empty for a key press
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool caps_lock = false;  // the host's Caps Lock
};

// Tells the page how long a blink phase lasts.
void start(std::chrono::microseconds blink_phase);
// The whole key list in the page's address (?keys=), empty when there is
// none.
std::string address_keys();
// Shows a line of text below the picture.
void show_notice(const std::string& message);
// What the page is shown at a key wait or at the end.
struct Shown {
  std::string text;   // the screen's 25 lines, for a copy
  std::string words;  // the screen's words (console::screen_words), for a screen reader
  // The program's first screen, waited on before any key: the one the
  // first visit's hint is about.
  bool first_screen = false;
};
// Shows a frame, hands the page the screen's text and words, and blinks the
// frame by the page's clock.
void show(const Frame& frame, const Shown& shown);
// Suspends the program until the page holds a key event.
void wait_for_key_event();
// The oldest key event not yet taken.
std::optional<KeyEvent> take_key_event();
// The time of day by the browser's clock, in seconds since local midnight.
double seconds_since_midnight();
// Shows the ending's line, offers to play again and suspends the program
// until the player asks.
void wait_for_play_again(const std::string& ending);

}  // namespace web::browser
