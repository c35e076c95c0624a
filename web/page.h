// The program in the page: the script on a runtime whose keys, clock and
// hand-over are the browser's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace web {

// Plays the program once, from start to its end, and leaves its last
// screen showing. listed_keys (as the program reads them) answer the first
// waits, one each, before the player's own keys. Returns the line the page
// shows under the last screen, which says how the program ended.
std::string play(const std::vector<std::uint8_t>& listed_keys);

}  // namespace web
