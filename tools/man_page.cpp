/*
 * Turns a program's --help text into troff for a man page template. fill_man_page walks the
 * template line by line: an @OPTIONS@ line is replaced through help_options, which collects each
 * option line with its continuation lines, then troff_options, which sets every name word with
 * troff_name_word. An @HELP Heading@ line is replaced through help_section. The parsing runs on
 * string_views into the caller's help and template and copies only into the results. All help text
 * reaches the page through troff_text for escaping.
 */
#include "tools/man_page.h"

#include <cctype>
#include <stdexcept>

namespace tools {

namespace {

// A blank or all-space line yields its full length, so it can never pass the indent < line.size()
// test for continuation lines.
std::size_t indent_of(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? line.size() : first;
}

// With at least one non-space found, find_last_not_of cannot return npos, so the length is always
// at least 1.
std::string_view trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool has_capital(std::string_view word) {
  for (const char c : word) {
    if (std::isupper(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

// One word of an option's names: "--wait" bold, "PATH" italic,
// "N|all|end" each alternative on its own.
std::string troff_name_word(std::string_view word) {
  std::string out;
  std::size_t start = 0;
  // The loop ends through the npos check below. Example: "N|all|end" becomes
  // \fIN\fR|\fBall\fR|\fBend\fR, since only "N" has a capital.
  while (start <= word.size()) {
    const std::size_t bar = word.find('|', start);
    const std::string_view part = word.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    if (!part.empty()) {
      // "--blink=self": the option and its literal value, both bold.
      const std::size_t eq = part.starts_with('-') ? part.find('=') : std::string_view::npos;
      // "--output=PATH" becomes \fB\-\-output=\fR… with PATH in italics. A value with no capital
      // falls to the else branch and the whole part is bold.
      if (eq != std::string_view::npos && has_capital(part.substr(eq + 1))) {
        out += "\\fB" + troff_text(part.substr(0, eq + 1)) + "\\fI" + troff_text(part.substr(eq + 1)) + "\\fR";
      } else {
        out += (has_capital(part) && !part.starts_with('-') ? "\\fI" : "\\fB") + troff_text(part) + "\\fR";
      }
    }
    if (bar == std::string_view::npos) break;
    out += '|';
    start = bar + 1;
  }
  return out;
}

}  // namespace

std::vector<HelpOption> help_options(std::string_view help) {
  std::vector<HelpOption> options;
  bool in_option = false;
  while (!help.empty()) {
    const std::size_t end = help.find('\n');
    const std::string_view line = help.substr(0, end);
    help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);

    const std::size_t indent = indent_of(line);
    // Only an indent of exactly two followed by a dash starts an option. The first run of two
    // spaces splits the names from the text; with no such run the option keeps an empty text.
    if (indent == 2 && line.size() > 2 && line[2] == '-') {
      const std::string_view rest = line.substr(2);
      const std::size_t gap = rest.find("  ");
      HelpOption option;
      option.names = std::string(trim(rest.substr(0, gap)));
      if (gap != std::string_view::npos) option.text = std::string(trim(rest.substr(gap)));
      options.push_back(std::move(option));
      in_option = true;
    } else if (in_option && indent > 2 && indent < line.size()) {
      std::string& text = options.back().text;
      if (!text.empty()) text += ' ';
      text += trim(line);
    } else {
      in_option = false;
    }
  }
  return options;
}

std::string troff_text(std::string_view text) {
  std::string out;
  bool option_word = false;  // the word so far started with a dash
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool line_start = i == 0 || text[i - 1] == '\n';
    // '(' and '[' also start a word, so the dash in "(-v)" becomes a minus sign while "well-known"
    // keeps a hyphen.
    const bool word_start = line_start || text[i - 1] == ' ' || text[i - 1] == '(' || text[i - 1] == '[';
    if (word_start) option_word = c == '-';
    // The \& keeps troff from reading a line that starts with '.' or '\'' as a request.
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      // Dashes in an option word are minus signs; one inside another word
      // is a hyphen.
      out += option_word ? "\\-" : "-";
    } else {
      out += c;
    }
  }
  return out;
}

std::string troff_options(const std::vector<HelpOption>& options) {
  std::string out;
  for (const HelpOption& option : options) {
    out += ".TP\n";
    std::string_view names = option.names;
    bool first = true;
    while (!names.empty()) {
      const std::size_t space = names.find(' ');
      std::string_view word = names.substr(0, space);
      names = space == std::string_view::npos ? std::string_view() : names.substr(space + 1);
      // The comma is split off before formatting and added back afterwards, so it stays outside
      // the font changes.
      const bool comma = word.ends_with(',');
      if (comma) word.remove_suffix(1);
      if (!first) out += ' ';
      out += troff_name_word(word);
      if (comma) out += ',';
      first = false;
    }
    out += '\n';
    out += troff_text(option.text);
    out += '\n';
  }
  return out;
}

std::string help_section(std::string_view help, std::string_view heading) {
  std::vector<std::string_view> lines;
  bool inside = false;
  while (!help.empty()) {
    const std::size_t end = help.find('\n');
    const std::string_view line = help.substr(0, end);
    help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
    if (inside) {
      // Empty lines stay inside the section. Trailing ones are dropped below.
      if (!line.empty() && line.front() != ' ') break;
      lines.push_back(line);
    } else if (line.size() == heading.size() + 1 && line.starts_with(heading) && line.back() == ':') {
      inside = true;
    }
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty()) return {};
  // At the page's own indent: the help's lines, short enough for a terminal
  // of 80 columns there, stay so in the page.
  std::string out = ".nf\n";
  for (std::string_view line : lines) {
    if (line.starts_with("  ")) line.remove_prefix(2);
    out += troff_text(line);
    out += '\n';
  }
  out += ".fi\n";
  return out;
}

std::string fill_man_page(std::string_view man_template, std::string_view help) {
  std::string out;
  while (!man_template.empty()) {
    const std::size_t end = man_template.find('\n');
    const std::string_view line = man_template.substr(0, end);
    man_template = end == std::string_view::npos ? std::string_view() : man_template.substr(end + 1);
    if (line == "@OPTIONS@") {
      out += troff_options(help_options(help));
    } else if (line.starts_with("@HELP ") && line.ends_with('@')) {
      // For "@HELP Keys@" (11 characters), substr(6, 4) gives "Keys".
      const std::string_view heading = line.substr(6, line.size() - 7);
      const std::string section = help_section(help, heading);
      if (section.empty()) throw std::runtime_error("the help has no section " + std::string(heading) + ":");
      out += section;
    } else {
      // Every copied line ends with a newline, even a last template line that had none.
      out += line;
      out += '\n';
    }
  }
  return out;
}

}  // namespace tools
