/*
 * Reads the module's pseudo-terminal on its own thread into a buffer capped at kReadAhead and
 * watches for the module's end, by its pidfd or by timed checks. The display thread collects the
 * buffered bytes and the state with take(). An eventfd lets take() and the destructor interrupt
 * the poll. After the module's end, output is read until 20 ms of quiet, end of file or error, or
 * 256 KiB more. wake is called once for each batch of changes until take() clears woken_.
 */
#include "session/pty_reader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

namespace session {

namespace {

// After the module's end, what it wrote last is read until the terminal
// stays quiet this long, or this much more came (from what it left behind).
constexpr int kQuietAfterEndMs = 20;
constexpr std::size_t kMostAfterEnd = 256 * 1024;
// How often a module is looked at when the kernel gives no descriptor to
// watch it with.
constexpr int kCheckEndMs = 50;

}  // namespace

PtyReader::PtyReader(int fd, ModuleProcess& module, std::function<void()> wake)
    : fd_(fd), module_(&module), wake_(std::move(wake)) {
  // On failure control_ stays -1 and run() polls with at most kCheckEndMs, so stopping and freed
  // room are still noticed.
  control_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Started last, once control_ is set, because run() reads it.
  thread_ = std::thread([this] { run(); });
}

PtyReader::~PtyReader() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Interrupts the poll so run() sees stopping_ and returns before the join.
  poke();
  thread_.join();
  if (control_ >= 0) close(control_);
}

ReaderState PtyReader::take(std::string& out) {
  ReaderState state;
  bool was_full = false;
  {
    std::lock_guard lock(mutex_);
    was_full = buffer_.size() >= kReadAhead;
    out += buffer_;
    buffer_.clear();
    woken_ = false;
    state = state_;
  }
  // A full buffer took the master out of the poll; the poke makes run() see the room again.
  if (was_full) poke();
  return state;
}

void PtyReader::poke() {
  if (control_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(control_, &one, sizeof one);
}

void PtyReader::wake_display() {
  {
    std::lock_guard lock(mutex_);
    // No further wake until take() clears woken_, and none once stopping.
    if (woken_ || stopping_) return;
    woken_ = true;
  }
  wake_();
}

void PtyReader::run() {
  std::array<char, 16384> chunk{};
  std::size_t after_end = 0;
  for (;;) {
    bool room = false;
    ReaderState state;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      room = buffer_.size() < kReadAhead;
      state = state_;
    }
    std::array<pollfd, 3> fds{};
    nfds_t count = 0;
    int master_at = -1, pidfd_at = -1;
    if (control_ >= 0) fds[count++] = pollfd{control_, POLLIN, 0};
    // While the buffer is full the master is not read, so the module blocks in its writes.
    if (!state.output_ended && room) {
      master_at = static_cast<int>(count);
      fds[count++] = pollfd{fd_, POLLIN, 0};
    }
    if (!state.module_ended && module_->pidfd() >= 0) {
      pidfd_at = static_cast<int>(count);
      fds[count++] = pollfd{module_->pidfd(), POLLIN, 0};
    }
    int timeout = -1;
    if (!state.module_ended && module_->pidfd() < 0) timeout = kCheckEndMs;
    // Example: module reaped, terminal still open; no byte for 20 ms makes poll return 0, which
    // ends the output below.
    if (state.module_ended && !state.output_ended && room) timeout = kQuietAfterEndMs;
    if (control_ < 0) timeout = timeout < 0 ? kCheckEndMs : std::min(timeout, kCheckEndMs);
    const int ready = poll(fds.data(), count, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (control_ >= 0 && (fds[0].revents & POLLIN) != 0) {
      std::uint64_t value = 0;
      [[maybe_unused]] const ssize_t n = read(control_, &value, sizeof value);
    }
    bool changed = false;
    // Without a pidfd, check_ended is tried on every pass.
    if (!state.module_ended && (pidfd_at < 0 || fds[static_cast<std::size_t>(pidfd_at)].revents != 0) &&
        module_->check_ended()) {
      state.module_ended = true;
      changed = true;
    }
    if (master_at >= 0 && fds[static_cast<std::size_t>(master_at)].revents != 0) {
      const ssize_t n = read(fd_, chunk.data(), chunk.size());
      if (n > 0) {
        std::lock_guard lock(mutex_);
        buffer_.append(chunk.data(), static_cast<std::size_t>(n));
        if (state.module_ended) after_end += static_cast<std::size_t>(n);
        changed = true;
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        state.output_ended = true;  // EIO: every holder of the terminal closed it
        changed = true;
      }
    } else if (ready == 0 && state.module_ended && !state.output_ended && room) {
      state.output_ended = true;  // quiet since the module's end
      changed = true;
    }
    // Only bytes read after the module's end count toward this cap.
    if (state.module_ended && after_end >= kMostAfterEnd && !state.output_ended) {
      state.output_ended = true;
      changed = true;
    }
    // The state is a local copy, so the mutex is never held across poll; it is published here
    // under the lock.
    if (changed) {
      {
        std::lock_guard lock(mutex_);
        state_ = state;
      }
      wake_display();
    }
  }
}

}  // namespace session
