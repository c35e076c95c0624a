// Man pages whose OPTIONS section is made from the program's own --help, so
// that the two always list the same options with the same words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tools {

// One option of a --help text: "  -o, --output PATH    the file to write"
// and the lines indented under it.
struct HelpOption {
  std::string names;  // "-o, --output PATH"
  std::string text;   // the description, its lines joined by spaces
};

// The options of a --help text: every line that starts with two spaces and
// a '-', its description after a gap of two or more spaces and on the
// following lines indented further.
std::vector<HelpOption> help_options(std::string_view help);

// Text escaped for a man page: backslashes, a dot or quote at the start of
// a line, and dashes that start an option word (as \-).
std::string troff_text(std::string_view text);

// The options as man page paragraphs (.TP): literal words in bold, the
// parts to fill in (words with a capital, such as PATH or N) in italics.
std::string troff_options(const std::vector<HelpOption>& options);

// The lines under a heading of the help ("Keys:" for "Keys") up to the
// next line that is not indented, as a block set as it is; empty when the
// help has no such heading.
std::string help_section(std::string_view help, std::string_view heading);

// The template with every line "@OPTIONS@" replaced by the options of the
// help, and every line "@HELP Heading@" by that section of the help. Throws
// std::runtime_error for a section the help does not have.
std::string fill_man_page(std::string_view man_template, std::string_view help);

}  // namespace tools
