#include "session/session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "session/pty_reader.h"
#include "session/vterm_console.h"

namespace session {

namespace {

// How often keys that did not fit into the terminal are tried again.
constexpr std::chrono::milliseconds kRetryWrite{20};
// The most bytes owed to the module (keys, answers) kept while it does not
// read them.
constexpr std::size_t kOutboxLimit = 64 * 1024;

// Writes what it can of the bytes owed to the module without waiting;
// drops them when the terminal has no reader any more.
void write_some(int master, std::string& outbox) {
  while (!outbox.empty()) {
    const ssize_t n = write(master, outbox.data(), outbox.size());
    if (n > 0) {
      outbox.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n < 0 && errno != EAGAIN) outbox.clear();
      return;
    }
  }
}

void add_to_outbox(std::string& outbox, const std::string& bytes) {
  if (outbox.size() + bytes.size() <= kOutboxLimit) outbox += bytes;
}

}  // namespace

ModuleSession::~ModuleSession() {
  if (ending_.joinable()) ending_.join();
}

void ModuleSession::hand_over(const std::string& path, const console::HandOverState& state) {
  StartedModule started = start_on_pseudo_terminal(path, state);
  const int master = started.master;
  ModuleProcess& module = *started.process;
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  VtermConsole screen(state.console);
  bool display_ended = false;
  {
    PtyReader reader(master, module, wake_);
    std::string outbox;  // bytes for the module not yet written
    std::string output;
    bool hung_up = false;
    for (;;) {
      std::vector<std::uint8_t> keys;
      // Keys that did not fit are tried again soon (on a display with a
      // clock; on another at the next key or output).
      std::optional<std::chrono::microseconds> retry;
      const std::optional<std::chrono::microseconds> now = display_->blink_clock();
      if (!outbox.empty() && now) retry = *now + std::chrono::microseconds(kRetryWrite);
      if (console::show_and_wait(*display_, screen.console(), keys, retry) == console::Display::Wake::kEnded) {
        display_ended = true;
        break;
      }
      for (const std::uint8_t key : keys) add_to_outbox(outbox, terminal_bytes_of_key(key));
      output.clear();
      const ReaderState read = reader.take(output);
      screen.feed(output);
      add_to_outbox(outbox, screen.take_replies());
      if (read.output_ended) outbox.clear();
      write_some(master, outbox);
      // The module's own end ends the hand-over; what it left behind gets
      // the hang-up at once.
      if (read.module_ended && !hung_up) {
        module.hang_up();
        hung_up = true;
      }
      if (read.module_ended && read.output_ended) break;
    }
  }
  // The display's end hangs the module's terminal up, as closing a
  // terminal window does; the module's status is then what the hang-up
  // made of it.
  close(master);
  if (display_ended) module.end(kHangUpGrace);
  const int status = module.status();
  ended_ = std::move(started.process);
  ending_ = std::thread([module = ended_.get()] { module->end(kHangUpGrace); });
  throw console::HandedOver{path, status, screen.console()};
}

}  // namespace session
