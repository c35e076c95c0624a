// drevakosh-capture: runs the program headless and writes its screen at a
// chosen key wait as a picture, as text or as a terminal colour stream.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "script/script.h"
#include "tools/capture_main.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const tools::Terminals terminals{::isatty(STDOUT_FILENO) == 1, ::isatty(STDERR_FILENO) == 1};
  return tools::run_capture_tool(args, script::run, std::cout, std::cerr, terminals);
}
