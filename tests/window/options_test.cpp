/*
 * Checks parse_window_options and window_help: the default and set value of each option, the
 * --name=value form, that malformed command lines throw command_line::UsageError, and that the
 * help text names every option and window key.
 */
#include "window/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace window {
namespace {

// Takes the vector by value so each test can pass a brace list of strings.
WindowOptions parse(std::vector<std::string> args) { return parse_window_options(args); }

TEST(WindowOptions, DefaultsAndEachOption) {
  const WindowOptions none = parse({});
  EXPECT_EQ(none.scale, 0);
  EXPECT_FALSE(none.fullscreen);
  EXPECT_FALSE(none.aspect);
  EXPECT_FALSE(none.exit_on_end);
  EXPECT_FALSE(none.speak);
  EXPECT_TRUE(none.keys.empty());

  const WindowOptions all =
      parse({"--scale", "3", "--fullscreen", "--aspect", "--exit-on-end", "--speak", "--keys", "<enter><enter>y<f1>"});
  EXPECT_EQ(all.scale, 3);
  EXPECT_TRUE(all.exit_on_end);
  EXPECT_TRUE(all.speak);
  EXPECT_TRUE(all.fullscreen);
  EXPECT_TRUE(all.aspect);
  // The key list is decoded into codes: <enter> gives 13, a letter its own byte, and <f1> gives 0.
  EXPECT_EQ(all.keys, (std::vector<std::uint8_t>{13, 13, 'y', 0}));

  // Sixteen is the highest scale accepted; 17 and 0 are both rejected below.
  EXPECT_EQ(parse({"--scale=16"}).scale, 16);
  EXPECT_EQ(parse({"--keys=N"}).keys, (std::vector<std::uint8_t>{'N'}));
  EXPECT_TRUE(parse({"--help"}).help);
  EXPECT_TRUE(parse({"-h"}).help);
  EXPECT_TRUE(parse({"--version"}).version);
}

TEST(WindowOptions, BadCommandLines) {
  // Scale must be a whole number from 1 to 16, the switches take no value, --scale and --keys need
  // one, and unknown options or bare words are refused.
  const std::vector<std::vector<std::string>> bad = {
      {"--scale", "0"},   {"--scale", "17"},     {"--scale", "2x"},   {"--scale"},
      {"--scale=-1"},     {"--fullscreen=yes"},  {"--aspect=4:3"},    {"--keys", "<nokey>"},
      {"--exit-on-end=1"}, {"--speak=yes"},
      {"--keys"},         {"--blink"},           {"extra"},
  };
  for (const auto& args : bad) {
    std::string line;
    // Joins the arguments so that a failed expectation shows which command line did not throw.
    for (const std::string& arg : args) line += arg + " ";
    EXPECT_THROW(parse(args), command_line::UsageError) << line;
  }
}

TEST(WindowOptions, HelpNamesEveryOptionAndWindowKey) {
  const std::string help = window_help();
  for (const char* item : {"--scale", "--fullscreen", "--aspect", "--exit-on-end", "--speak", "--keys", "--help", "Alt+Enter",
                           "Ctrl+Shift+C", "Ctrl+Shift+S", "Ctrl+Shift+R", "<enter>"}) {
    EXPECT_NE(help.find(item), std::string::npos) << item;
  }
}

}  // namespace
}  // namespace window
