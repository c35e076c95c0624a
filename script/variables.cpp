/*
 * Returns the script's variables from the runtime. When the runtime holds none, or holds another
 * type, it creates and installs a fresh set.
 */
#include "script/variables.h"

#include <memory>

namespace script {

ScriptVariables& vars(console::Runtime& rt) {
  auto* variables = dynamic_cast<ScriptVariables*>(rt.variables());
  if (variables == nullptr) {
    auto fresh = std::make_unique<ScriptVariables>();
    variables = fresh.get();
    rt.set_variables(std::move(fresh));
  }
  return *variables;
}

}  // namespace script
