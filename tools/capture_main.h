// The whole of drevakosh-capture, apart from the script it runs, so that
// tests can drive it.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "headless/run.h"

namespace tools {

inline constexpr const char* kToolName = "drevakosh-capture";

// Runs the tool on its arguments (without the program name). Output for
// "-o -" and --help goes to out; errors are one line on err. Returns the
// exit status: 0 written; command_line::kFailureStatus (1) when the wait
// asked for never came, the font cannot be read or is no 8x16 PSF font, or
// a file cannot be written; command_line::kUsageStatus (2) for a bad
// command line.
//
// terminals says which of out and err are terminals: PNG and GIF bytes are
// never written to one (a usage error), and a recording shows how far it
// has come on err's line while that is one.
struct Terminals {
  bool out = false;
  bool err = false;
};
int run_capture_tool(std::span<const std::string> args, const console::Program& script, std::ostream& out,
                     std::ostream& err, Terminals terminals = {});

}  // namespace tools
