// What the terminfo database says of a terminal: its number of colours and
// the few sequences the renderer may send a terminal without colour.
#pragma once

#include <optional>

namespace terminal {

struct TerminfoEntry {
  int colours = 0;                 // colors (0 when the entry has none)
  bool back_colour_erase = false;  // bce: erasing fills with the current background
  bool erase_chars = false;        // ech: CSI n X
  bool cursor_visibility = false;  // civis and cnorm: the cursor hidden and shown
  bool absolute_column = false;    // hpa: CSI n G
  bool absolute_row = false;       // vpa: CSI n d
};

// The entry of the terminal named (TERM), from the database the system's
// terminfo library reads ($TERMINFO, ~/.terminfo, the system's folders);
// none for a null or empty name or one the database does not have.
std::optional<TerminfoEntry> read_terminfo(const char* term);

}  // namespace terminal
