// The keys of the opening, as every program's help tells them.
#pragma once

namespace command_line {

inline constexpr const char* kGameKeysHelp =
    "  any key goes on; Q on the notice screen ends; at the menu Y plays the\n"
    "  introduction, N starts the game (DREVAV4.DAT in the current\n"
    "  directory), C shows the distribution notice and T the colour test.\n";

}  // namespace command_line
