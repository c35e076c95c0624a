// The script's global variables.
#pragma once

#include <cstdint>

#include "console/program_control.h"
#include "console/runtime.h"
#include "console/strings.h"

namespace script {

// start_program and clear_variables set them back to these values.
struct ScriptVariables final : console::ProgramVariables {
  console::StringValue key;  // every key wait's result
  float backdrop_row = 0;    // fill_backdrop's row counter
  float side_row = 0;        // draw_box's side-row counter, its limit and step
  float side_limit = 0;
  float side_step = 0;
  float colour = 0;          // the colour test's counter
  std::int16_t row = 0;      // the dialogue line's place
  std::int16_t column = 0;

  void reset() override { *this = ScriptVariables{}; }
};

// The script's variables in the runtime, put there on first use.
ScriptVariables& vars(console::Runtime& rt);

}  // namespace script
