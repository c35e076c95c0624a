// drevakosh in a web page. The script runs as it does in the terminal; its
// key waits block, and the build (Asyncify) suspends the program there and
// resumes it when the page has a key.
#include <cstdint>
#include <string>
#include <vector>

#include "console/key_notation.h"
#include "raster/raster.h"
#include "web/browser.h"
#include "web/page.h"

int main() {
  web::browser::start(raster::kBlinkPhase);
  std::vector<std::uint8_t> listed;
  try {
    listed = console::parse_keys(web::browser::address_keys());
  } catch (const console::KeyNotationError& error) {
    web::browser::show_notice(std::string("keys= not used: ") + error.what() + " (at character " +
                              std::to_string(error.position()) + ")");
  }
  for (;;) {
    web::play(listed);
    listed.clear();
    web::browser::wait_for_play_again();
  }
}
