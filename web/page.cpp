#include "web/page.h"

#include <cstddef>
#include <string>

#include "console/clock_random.h"
#include "console/errors.h"
#include "console/host_keys.h"
#include "console/keyboard.h"
#include "console/program_control.h"
#include "console/runtime.h"
#include "script/script.h"
#include "web/browser.h"
#include "web/frame.h"

namespace web {

namespace {

// The program's keys: first the listed ones, one per wait and without a
// frame in between; then the page's key events, each turned into codes by
// the same function the window uses. A wait that needs the player shows the
// screen first.
class PageKeys : public console::KeySource {
 public:
  explicit PageKeys(const std::vector<std::uint8_t>& listed) : listed_(listed) {}
  void attach(const console::Runtime& rt) { rt_ = &rt; }

  bool wait_for_keys(std::vector<std::uint8_t>& keys) override {
    if (next_listed_ < listed_.size()) {
      // Listed as the program reads them: typed so that the lock state
      // turns each back into the code listed.
      const std::uint8_t key = listed_[next_listed_++];
      keys.push_back(rt_->keyboard().flags().caps_lock() ? console::caps_lock_swap(key) : key);
      return true;
    }
    show(rt_->console());
    const std::size_t before = keys.size();
    for (;;) {
      while (const auto event = browser::take_key_event()) {
        const std::vector<std::uint8_t> codes = console::host_key_codes(console::HostKey{
            event->key, event->code, event->text, event->ctrl, event->alt, event->shift, event->caps_lock});
        keys.insert(keys.end(), codes.begin(), codes.end());
      }
      if (keys.size() > before) return true;
      browser::wait_for_key_event();
    }
  }

  // Draws the screen and hands it to the page.
  void show(const console::Console& screen) {
    frame_.draw(screen);
    browser::present(frame_, screen_text(screen));
  }

 private:
  std::vector<std::uint8_t> listed_;
  std::size_t next_listed_ = 0;
  const console::Runtime* rt_ = nullptr;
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

}  // namespace

void play(const std::vector<std::uint8_t>& listed_keys) {
  PageKeys keys(listed_keys);
  PageClock clock;
  PageLoader loader;
  console::Runtime rt(keys, clock, loader);
  keys.attach(rt);

  try {
    script::run(rt);
  } catch (const console::ProgramEnd&) {
    rt.console().set_border_colour(0);
  } catch (const console::RuntimeError& error) {
    // As the display is given back at the end: the border black, then the
    // report below the cursor.
    rt.console().set_border_colour(0);
    console::write_error_report(rt.console(), error);
  }
  keys.show(rt.console());
}

}  // namespace web
