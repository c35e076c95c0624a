// The command lines of the programs and tools, read one way: options by
// name with their value after '=' or as the next argument, operands apart,
// "--" ending the options, and one kind of usage error.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace command_line {

// A command line that cannot be used; what() is the one line to print.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Walks the arguments (without the program name). For each one, next()
// says whether there is one, and then either name() is an option ("--scale"
// of "--scale=2", "-o") or operand() is an argument that is no option ("-"
// alone is one; so is everything after "--").
class Arguments {
 public:
  // hint: appended to the message of an unknown option or an unexpected
  // argument, such as " (try --help)".
  explicit Arguments(std::span<const std::string> args, std::string hint = {})
      : args_(args), hint_(std::move(hint)) {}

  bool next();
  bool is_option() const { return option_; }
  const std::string& name() const { return name_; }
  const std::string& operand() const { return name_; }

  // The option's value: after '=', or the next argument; a usage error
  // when there is none.
  std::string value();
  // For an option without a value: a usage error when one came after '='.
  void no_value() const;
  // The usage error for the current argument: an unknown option, or an
  // operand where none is taken.
  [[noreturn]] void reject() const;

 private:
  std::span<const std::string> args_;
  std::string hint_;
  std::size_t next_ = 0;
  bool options_ended_ = false;
  bool option_ = false;
  std::string name_;
  std::optional<std::string> value_;
};

// The value of option `name` that is one of the words given: the thing it
// stands for, or a usage error "bad NAME 'VALUE': give a, b or c".
template <class T>
T choice(const std::string& name, const std::string& value,
         std::initializer_list<std::pair<std::string_view, T>> words) {
  std::string listed;
  std::size_t i = 0;
  for (const auto& [word, meaning] : words) {
    if (word == value) return meaning;
    listed += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + std::string(word);
    ++i;
  }
  throw UsageError("bad " + name + " '" + value + "': give " + listed);
}

// A whole number made only of decimal digits, at most max; none otherwise.
std::optional<std::uint64_t> whole_number(std::string_view text, std::uint64_t max);

}  // namespace command_line
