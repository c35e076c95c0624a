// drevakosh-man: writes a man page from its template, with the OPTIONS
// section (and any other section the template names) made from what the
// program prints for --help.
//   drevakosh-man TEMPLATE OUTPUT PROGRAM
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/man_page.h"

namespace {

// What the program prints for --help; empty when it cannot be run.
std::string help_of(const std::string& program) {
  const std::string command = "'" + program + "' --help";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  return ::pclose(pipe) == 0 ? out : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "Usage: drevakosh-man TEMPLATE OUTPUT PROGRAM\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "drevakosh-man: cannot read " << argv[1] << '\n';
    return 1;
  }
  std::stringstream man_template;
  man_template << in.rdbuf();
  const std::string help = help_of(argv[3]);
  if (tools::help_options(help).empty()) {
    std::cerr << "drevakosh-man: " << argv[3] << " --help lists no options\n";
    return 1;
  }
  std::string page;
  try {
    page = tools::fill_man_page(man_template.str(), help);
  } catch (const std::exception& e) {
    std::cerr << "drevakosh-man: " << argv[1] << ": " << e.what() << '\n';
    return 1;
  }
  std::ofstream out(argv[2], std::ios::trunc);
  out << page;
  out.close();
  if (!out) {
    std::cerr << "drevakosh-man: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
