// --keys, the one option every program and tool that plays keys at the
// start reads the same way: the notation of console/key_notation.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "command_line/arguments.h"

namespace command_line {

// The value of the current option (--keys) read as a key list: its codes in
// order, or a usage error "bad --keys: ..." naming the bad part and where
// it starts.
std::vector<std::uint8_t> keys_value(Arguments& arguments);

}  // namespace command_line
