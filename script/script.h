// The whole presentation script, from program start to the hand-over.
#pragma once

#include "console/runtime.h"

namespace script {

// Runs the script on the runtime. It never simply returns: it ends by
// console::ProgramEnd (end_program, or the end of keyboard input), by a
// console::RuntimeError (to be reported), or by the hand-over.
void run(console::Runtime& rt);

}  // namespace script
