/*
 * Reads the current option's value as key notation, turning a notation error into a usage error
 * that names the option.
 */
#include "command_line/keys_option.h"

#include "console/key_notation.h"

namespace command_line {

std::vector<std::uint8_t> keys_value(Arguments& arguments) {
  const std::string notation = arguments.value();
  try {
    return console::parse_keys(notation);
  } catch (const console::KeyNotationError& e) {
    throw UsageError(std::string("bad ") + arguments.name() + ": " + e.what());
  }
}

}  // namespace command_line
