/*
 * Reads a command line one argument at a time: read_next splits off a long option's value after
 * '=', and next passes over --help, -h and --version, noting them; value, no_value and reject act
 * on the argument next last returned.
 */
#include "command_line/arguments.h"

#include <charconv>

namespace command_line {

std::string usage_error_line(std::string_view program, const UsageError& error) {
  return std::string(program) + ": " + error.what() + " (try --help)\n";
}

bool Arguments::next() {
  while (read_next()) {
    // "--help=x" throws a usage error before the flag is noted.
    if (!option_ || (name_ != "--help" && name_ != "-h" && name_ != "--version")) return true;
    no_value();
    (name_ == "--version" ? version_ : help_) = true;
  }
  return false;
}

bool Arguments::read_next() {
  value_.reset();
  if (next_ >= args_.size()) return false;
  const std::string& arg = args_[next_++];
  if (!options_ended_ && arg == "--") {
    options_ended_ = true;
    // The first "--" is consumed and never returned; later ones are operands.
    return read_next();
  }
  option_ = !options_ended_ && arg.size() > 1 && arg.starts_with('-');
  name_ = arg;
  if (option_ && arg.starts_with("--")) {
    // Only long options split at '=': "-o=x" stays whole as a name.
    if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
      name_ = arg.substr(0, eq);
      value_ = arg.substr(eq + 1);
    }
  }
  return true;
}

std::string Arguments::value() {
  if (value_) return *value_;
  if (next_ >= args_.size()) throw UsageError("option " + name_ + " needs a value");
  // Takes the next argument even when it starts with '-'.
  return args_[next_++];
}

void Arguments::no_value() const {
  if (value_) throw UsageError("option " + name_ + " takes no value");
}

void Arguments::reject() const {
  if (option_) throw UsageError("unknown option '" + name_ + "'");
  throw UsageError("unexpected argument '" + name_ + "'");
}

std::optional<std::uint64_t> whole_number(std::string_view text, std::uint64_t max) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

}  // namespace command_line
