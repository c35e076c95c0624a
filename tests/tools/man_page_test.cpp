// Man pages made from --help: the options read from a help text, their
// troff, and the sections copied as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/man_page.h"

namespace tools {
namespace {

// Options are the indented lines that begin with a dash. Deeper-indented lines below an option
// join its text with one space. The Usage line, paragraphs and the Keys lines are not read as
// options.
TEST(ManPage, OptionsAreReadWithTheirIndentedLines) {
  const std::string help =
      "Usage: prog [OPTIONS] -o PATH\n"
      "A first paragraph that mentions -o in passing.\n"
      "\n"
      "Options:\n"
      "  --keys KEYS          the keys, in order;\n"
      "                       more about them\n"
      "  --format png|text\n"
      "                       the format\n"
      "  -o, --output PATH    where to write\n"
      "  --version            the version\n"
      "\n"
      "Keys:\n"
      "  <enter>              13\n"
      "Exit status: 0 written.\n";
  const std::vector<HelpOption> options = help_options(help);
  ASSERT_EQ(options.size(), 4u);
  EXPECT_EQ(options[0].names, "--keys KEYS");
  EXPECT_EQ(options[0].text, "the keys, in order; more about them");
  EXPECT_EQ(options[1].names, "--format png|text");
  EXPECT_EQ(options[1].text, "the format");
  EXPECT_EQ(options[2].names, "-o, --output PATH");
  EXPECT_EQ(options[3].text, "the version");

  // Names are set in bold, metavariables in italics, and every option dash is escaped as \-.
  EXPECT_EQ(troff_options({options[2]}), ".TP\n\\fB\\-o\\fR, \\fB\\-\\-output\\fR \\fIPATH\\fR\nwhere to write\n");
  // In a choice, an uppercase word is set in italics and a lowercase literal such as all in bold,
  // with the bar left plain.
  EXPECT_EQ(troff_options({{"--wait N|all", "x"}}), ".TP\n\\fB\\-\\-wait\\fR \\fIN\\fR|\\fBall\\fR\nx\n");
  EXPECT_EQ(troff_options({{"--blink=self", "x"}}), ".TP\n\\fB\\-\\-blink=self\\fR\nx\n");
  // After '=', a literal value stays inside the bold, while an uppercase value switches to
  // italics.
  EXPECT_EQ(troff_options({{"--colours=MODE", "x"}}), ".TP\n\\fB\\-\\-colours=\\fIMODE\\fR\nx\n");

  // A named section's indented lines are copied without their indent, between .nf and .fi. A
  // section that is not there gives an empty string.
  EXPECT_EQ(help_section(help, "Keys"), ".nf\n<enter>              13\n.fi\n");
  EXPECT_EQ(help_section(help, "Examples"), "");
}

TEST(ManPage, TextIsEscapedForTroff) {
  struct Case {
    const char* text;
    const char* troff;
  };
  // A dash is escaped only where it starts an option or stands alone, and not inside words or
  // ranges. A leading '.' or quote gets \& so troff does not read the line as a request, and a
  // backslash becomes \e.
  const Case cases[] = {
      {"--wait all", "\\-\\-wait all"},
      {"a 16-colour picture, 0-255", "a 16-colour picture, 0-255"},
      {"(see --blink-phase) or -o", "(see \\-\\-blink\\-phase) or \\-o"},
      {"- is standard output", "\\- is standard output"},
      {".dot at the start", "\\&.dot at the start"},
      {"'quote at the start", "\\&'quote at the start"},
      {"Ctrl+\\ is a key", "Ctrl+\\e is a key"},
  };
  for (const Case& c : cases) EXPECT_EQ(troff_text(c.text), c.troff) << c.text;
}

TEST(ManPage, TemplateGetsTheOptionsAndSections) {
  const std::string help = "  -h, --help  this text\n\nExamples:\n  prog -h\n";
  // The text under Examples is escaped too, so the -h there becomes \-h.
  EXPECT_EQ(fill_man_page(".SH OPTIONS\n@OPTIONS@\n.SH EXAMPLES\n@HELP Examples@\n.SH END\n", help),
            ".SH OPTIONS\n.TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nthis text\n"
            ".SH EXAMPLES\n.nf\nprog \\-h\n.fi\n.SH END\n");
  // Here a missing section throws, instead of giving the empty string that help_section returns.
  EXPECT_THROW(fill_man_page("@HELP Keys@\n", help), std::runtime_error);
}

}  // namespace
}  // namespace tools
