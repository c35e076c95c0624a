// The smallest C++ program that writes to the terminal: the benchmark's
// floor for peak memory, with the same C++ runtime loaded as the real one.
#include <iostream>
#include <string>

int main() {
  const std::string text = ".";
  std::cout << text << std::flush;
  return 0;
}
