// The code of the RuntimeError an operation raises, or 0 when it raises none.
#pragma once

#include "console/errors.h"

namespace console {

inline int error_code_of(auto&& operation) {
  try {
    operation();
  } catch (const RuntimeError& e) {
    return e.code();
  }
  return 0;
}

}  // namespace console
