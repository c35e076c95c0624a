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

// The exit statuses of every program and tool: 0 done; kFailureStatus when
// it could not do what it was asked (a display that cannot open, a file
// that cannot be read or written); kUsageStatus for a command line that
// cannot be used (--help and --version included: a bad option anywhere on
// the command line wins over them).
inline constexpr int kFailureStatus = 1;
inline constexpr int kUsageStatus = 2;

// A command line that cannot be used; what() is the message, without the
// program's name or the hint (see usage_error_line).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The line a program prints on standard error for a usage error, the same
// in every program: "PROGRAM: MESSAGE (try --help)" and a newline.
std::string usage_error_line(std::string_view program, const UsageError& error);

// Walks the arguments (without the program name). For each one, next()
// says whether there is one, and then either name() is an option ("--scale"
// of "--scale=2", "-o") or operand() is an argument that is no option ("-"
// alone is one; so is everything after "--").
//
// --help (also -h) and --version are read here for every program: next()
// passes over them and help() and version() say whether they came. They
// answer a command line only once all of it has been read without a usage
// error; a program asks for what is missing (an output path, a file) only
// when neither came.
class Arguments {
 public:
  explicit Arguments(std::span<const std::string> args) : args_(args) {}

  bool next();
  bool help() const { return help_; }
  bool version() const { return version_; }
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
  // Reads the next argument into name_ and value_.
  bool read_next();

  std::span<const std::string> args_;
  std::size_t next_ = 0;
  bool help_ = false;
  bool version_ = false;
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
