#include "web/page.h"

#include <cstddef>
#include <string>

#include "console/clock_random.h"
#include "console/errors.h"
#include "console/host_keys.h"
#include "console/program_control.h"
#include "console/run_program.h"
#include "console/screen_text.h"
#include "script/script.h"
#include "web/browser.h"
#include "web/frame.h"

namespace web {

namespace {

// The page as the program's display: the screen is drawn when the page
// waits for the player (so listed keys go by without a frame), in both
// blink phases, which the page then switches by its own clock; keys are the
// page's key events, each turned into codes by the same function the window
// uses.
class PageDisplay : public console::Display {
 public:
  void show(const console::Console& screen, console::BlinkPhase) override {
    screen_ = &screen;
    ++shows_;
  }

  Wake wait(std::vector<std::uint8_t>& keys, std::optional<std::chrono::microseconds>) override {
    // Waited on at the first show: no listed key went past the first screen.
    draw(shows_ == 1);
    const std::size_t before = keys.size();
    for (;;) {
      while (const auto event = browser::take_key_event()) {
        const std::vector<std::uint8_t> codes = console::host_key_codes(console::HostKey{
            event->key, event->code, event->text, event->ctrl, event->alt, event->shift, event->caps_lock});
        keys.insert(keys.end(), codes.begin(), codes.end());
      }
      if (keys.size() > before) return Wake::kKeys;
      browser::wait_for_key_event();
    }
  }

  // The page switches the two phases by its own clock.
  std::optional<std::chrono::microseconds> blink_clock() const override { return std::nullopt; }

  void end(const console::Console& screen, console::Ending) override {
    screen_ = &screen;
    draw(false);
  }

 private:
  // Draws the screen last shown and hands it to the page.
  void draw(bool first_screen) {
    frame_.draw(*screen_);
    // The copy for the clipboard is trimmed, as text copied from a terminal
    // or the window is.
    browser::show(frame_, {console::screen_text(*screen_, console::LineEnds::kTrimmed),
                           console::words_text(console::screen_words(*screen_)),
                           first_screen});
  }

  const console::Console* screen_ = nullptr;
  int shows_ = 0;  // the screens shown: one at each key wait
  Frame frame_;
};

class PageClock : public console::Clock {
 public:
  std::uint32_t ticks_since_midnight() override { return console::ticks_at(browser::seconds_since_midnight()); }
};

// A page cannot start another program: the module file is never there.
class PageLoader : public console::ModuleLoader {
 public:
  void hand_over(const std::string&, const console::HandOverState&) override {
    console::raise_error(console::code::kFileNotFound);
  }
};

// The line under the last screen, by how the program ended. Only the
// hand-over's error 53 is the page's own doing. None is longer than the
// shell's first one, with which the page measures the room for it.
std::string ending_line(const console::ProgramResult& result) {
  constexpr const char* kEnd = "That is the end of the opening.";
  if (result.ending != console::Ending::kRuntimeError || !result.error) {
    return std::string(kEnd) + " The program has ended here, as it does everywhere.";
  }
  if (result.error->code() == console::code::kFileNotFound) {
    return std::string(kEnd) +
           " The game itself is a separate module, which a browser cannot start: that is what error 53 (file not "
           "found) means here.";
  }
  return std::string(kEnd) + " The program stopped with error " + std::to_string(result.error->code()) + ".";
}

}  // namespace

std::string play(const std::vector<std::uint8_t>& listed_keys) {
  PageDisplay display;
  PageClock clock;
  PageLoader loader;
  console::ListedKeys listed(listed_keys);
  console::ProgramSettings settings;
  settings.listed = &listed;
  return ending_line(console::run_program({display, clock, loader}, script::run, settings));
}

}  // namespace web
