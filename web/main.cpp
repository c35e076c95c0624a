// drevakosh in a web page. The script runs as it does in the terminal; its
// key waits block, and the build (Asyncify) suspends the program there and
// resumes it when the page has a key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/key_notation.h"
#include "raster/raster.h"
#include "web/browser.h"
#include "web/page.h"

namespace {

// The most keys a link's ?keys= may list: ten times the story path and more.
// A longer list is refused whole, never cut.
constexpr std::size_t kMostListedKeys = 1000;

}  // namespace

int main() {
  web::browser::start(console::kBlinkPhaseLength);
  std::vector<std::uint8_t> listed;
  try {
    listed = console::parse_keys(web::browser::address_keys());
    if (listed.size() > kMostListedKeys) {
      web::browser::show_notice("keys= not used: a link may hold at most " + std::to_string(kMostListedKeys) +
                                " keys, and this one holds " + std::to_string(listed.size()));
      listed.clear();
    }
  } catch (const console::KeyNotationError& error) {
    web::browser::show_notice(std::string("keys= not used: ") + error.what());
  }
  for (;;) {
    const std::string ending = web::play(listed);
    listed.clear();
    web::browser::wait_for_play_again(ending);
  }
}
