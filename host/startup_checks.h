// The checks made before anything is shown: whether this machine can run
// the program at all.
#pragma once

#include <optional>
#include <string>

namespace host {

// The refusal message of the first check that fails, or nothing.
std::optional<std::string> startup_refusal();

}  // namespace host
