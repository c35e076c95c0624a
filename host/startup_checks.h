// The checks made before anything is shown: whether this machine can run
// the program at all.
#pragma once

#include <optional>
#include <string>

namespace host {

// The refusal message of the first check that fails, or nothing.
std::optional<std::string> startup_refusal();

// Makes the checks before anything is shown; true when one failed and its
// message went to standard output (no line end): then the program's end is
// at hand, with status 0.
bool refuse_start();

}  // namespace host
