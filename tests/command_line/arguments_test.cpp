/*
 * Checks the command-line reader on whole command lines. Each case runs through a small loop that
 * acts as a program, building text from what it reads: options as name=value, operands as
 * operand:x, and help and version last. That text is compared with the expected text, or with the
 * usage error once one is thrown.
 */
#include "command_line/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace command_line {
namespace {

// Reads a command line the way the programs do, as a list of
// "name=value", "name" or "operand:x", or the usage error's text.
std::string read(const std::vector<std::string>& args, const std::vector<std::string>& valued) {
  // Each item read appends one word and a space, so a good line always ends in a space and an
  // empty one gives an empty string.
  std::string seen;
  try {
    Arguments arguments(args);
    while (arguments.next()) {
      // After "--" every item, even "--flag" or "-o", comes back as an operand, as the cases show.
      if (!arguments.is_option()) {
        seen += "operand:" + arguments.operand() + " ";
      } else if (arguments.name() == "--flag") {
        // Telling the reader that this option takes no value is what turns "--flag=1" into a usage
        // error.
        arguments.no_value();
        seen += "--flag ";
      } else if (std::find(valued.begin(), valued.end(), arguments.name()) != valued.end()) {
        seen += arguments.name() + "=" + arguments.value() + " ";
      } else {
        // Any other option name ends the read with the unknown-option error.
        arguments.reject();
      }
    }
    // Help and version are asked only after the loop has read every item, so a usage error
    // anywhere in the line wins over them.
    if (arguments.help()) seen += "(help) ";
    if (arguments.version()) seen += "(version) ";
  } catch (const UsageError& e) {
    return std::string("error: ") + e.what();
  }
  return seen;
}

TEST(Arguments, OptionsOperandsAndUsageErrors) {
  const std::vector<std::string> valued = {"--scale", "-o"};
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const Case cases[] = {
      {{"--scale=2", "--flag"}, "--scale=2 --flag "},
      {{"--scale", "3", "-o", "out.png"}, "--scale=3 -o=out.png "},
      {{"--scale=", "x"}, "--scale= operand:x "},
      {{"--scale=a=b"}, "--scale=a=b "},
      {{"-", "file"}, "operand:- operand:file "},
      {{"--", "--flag", "-o"}, "operand:--flag operand:-o "},
      {{"--scale"}, "error: option --scale needs a value"},
      {{"--flag=1"}, "error: option --flag takes no value"},
      {{"--bogus=1"}, "error: unknown option '--bogus'"},
      {{"-x"}, "error: unknown option '-x'"},
      {{"--flag", "stray"}, "--flag operand:stray "},
      // --help and --version answer only a command line read whole without
      // a usage error, wherever they stand in it.
      {{"--help"}, "(help) "},
      {{"-h", "--scale", "2"}, "--scale=2 (help) "},
      {{"--version", "--flag"}, "--flag (version) "},
      {{"--help", "--bogus"}, "error: unknown option '--bogus'"},
      {{"--bogus", "--help"}, "error: unknown option '--bogus'"},
      {{"--version", "--scale"}, "error: option --scale needs a value"},
      {{"--help=yes"}, "error: option --help takes no value"},
      {{"--", "--help"}, "operand:--help "},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    // The joined line labels a failing case.
    EXPECT_EQ(read(c.args, valued), c.expected) << line;
  }
}

TEST(Arguments, AUsageErrorIsOneLineWithTheProgramAndTheHint) {
  EXPECT_EQ(usage_error_line("drevakosh-pack", UsageError("no EXECUTABLE given")),
            "drevakosh-pack: no EXECUTABLE given (try --help)\n");
}

TEST(Arguments, WholeNumbersAreDigitsOnlyWithinTheLargest) {
  EXPECT_EQ(whole_number("16", 16), 16u);
  EXPECT_EQ(whole_number("0", 16), 0u);
  // Signs, spaces, fractions, trailing letters, the empty string and anything above 16 give no
  // number; the last one is too large even for a 64-bit value.
  for (const char* bad : {"17", "", "+1", "-1", "1.5", "2x", " 2", "99999999999999999999999"}) {
    EXPECT_FALSE(whole_number(bad, 16).has_value()) << bad;
  }
}

TEST(Arguments, AChoiceIsOneOfItsWordsOrSaysWhichToGive) {
  enum class Colours { k24, k256, k16 };
  const auto read = [](const std::string& value) {
    return choice<Colours>("--colors", value, {{"truecolor", Colours::k24}, {"256", Colours::k256}, {"16", Colours::k16}});
  };
  EXPECT_EQ(read("256"), Colours::k256);
  EXPECT_EQ(read("16"), Colours::k16);
  try {
    read("true");
    ADD_FAILURE() << "a word not listed was taken";
  } catch (const UsageError& e) {
    // The message names the option, the word given, and every listed word in order, the last one
    // after "or".
    EXPECT_STREQ(e.what(), "bad --colors 'true': give truecolor, 256 or 16");
  }
}

}  // namespace
}  // namespace command_line
