/*
 * Runs programs on pseudo-terminals and reads what they write, in two ways. PtyPair opens a pair
 * with a raw slave and collects output by writing an end marker to the slave and reading the
 * master up to it; a discarder thread can drain the master meanwhile, and stop_discarding writes
 * the marker so that thread's read loop ends before the join. PtyChild forks a program onto a new
 * pseudo-terminal in a fresh temporary directory. It appends all output to one buffer, answers
 * terminal queries as their bytes arrive, hands out pieces up to markers, and finally reaps the
 * program with its resource usage.
 */
#include "bench/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace bench {
namespace {

// Reads errno when it throws, so it must be called straight after the failing call, before
// anything else can change errno.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// The sizes are narrowed to unsigned short without any range check.
winsize size_of(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  return size;
}

struct Query {
  std::string_view asked;
  std::string_view answer;
};

// What an xterm-like terminal answers; each query is recognised by its
// complete form as a program sends it.
constexpr Query kQueries[] = {
    {"\x1b[c", "\x1b[?62;22c"},
    {"\x1b[0c", "\x1b[?62;22c"},
    {"\x1b[>c", "\x1b[>41;380;0c"},
    {"\x1b[>0c", "\x1b[>41;380;0c"},
    {"\x1b[6n", "\x1b[1;1R"},
    {"\x1b[18t", "\x1b[8;25;80t"},
    {"\x1b]11;?", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
    {"\x1b[?2026$p", "\x1b[?2026;2$y"},
};

// Written to the slave after the output to be read: bytes that UTF-8 text
// and control sequences never contain, so the reader knows it has it all.
constexpr std::string_view kEndMarker = "\xff\xfe\xff";

// Reads up to the end marker; keeps what came before it unless discarding.
std::string read_to_marker(int master, bool keep) {
  std::string got;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("reading a pseudo-terminal");
    // When discarding, only the last marker-length bytes are kept, enough to match a marker split
    // over two reads: with a 3-byte marker, a read ending in its first byte plus a read holding
    // the other two still ends with the marker.
    if (!keep && got.size() > kEndMarker.size()) got.erase(0, got.size() - kEndMarker.size());
    got.append(buffer, static_cast<std::size_t>(n));
    // Matches only when the marker is the last byte read so far, so nothing may be written to the
    // slave after the marker until this returns.
    if (got.ends_with(kEndMarker)) {
      got.resize(got.size() - kEndMarker.size());
      return got;
    }
  }
}

}  // namespace

PtyPair::PtyPair(int rows, int columns) {
  winsize size = size_of(rows, columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) fail("openpty");
  termios modes{};
  if (tcgetattr(slave_, &modes) != 0) fail("tcgetattr");
  // Raw mode turns off echo and output processing, so the master reads the slave's bytes
  // unchanged.
  cfmakeraw(&modes);
  if (tcsetattr(slave_, TCSANOW, &modes) != 0) fail("tcsetattr");
}

PtyPair::~PtyPair() {
  // The discarder thread reads master_, so it has to end before the descriptors are closed.
  stop_discarding();
  close(slave_);
  close(master_);
}

std::string PtyPair::take_output() {
  // The marker follows everything written so far, so the read returns exactly that output.
  write_all(slave_, kEndMarker);
  return read_to_marker(master_, true);
}

void PtyPair::start_discarding() {
  if (discarder_.joinable()) return;
  // The descriptor is captured by value. A read error is swallowed, because an exception leaving
  // the thread would end the process.
  discarder_ = std::thread([master = master_] {
    try {
      read_to_marker(master, false);
    } catch (const std::exception&) {
    }
  });
}

void PtyPair::stop_discarding() {
  if (!discarder_.joinable()) return;
  // The marker ends the thread's blocking read, so the join can complete.
  write_all(slave_, kEndMarker);
  discarder_.join();
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

PtyChild::PtyChild(const std::string& path, int rows, int columns) {
  // mkdtemp fills in the Xs in place; the destructor removes the directory with its contents.
  char pattern[] = "/tmp/drevakosh-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) fail("mkdtemp");
  directory_ = pattern;
  winsize size = size_of(rows, columns);
  // Taken before the fork, so start times include the fork and the exec.
  started_ = Clock::now();
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) fail("forkpty");
  // In the child, failures end with _exit and never throw: 126 when chdir fails, 127 when exec
  // fails.
  if (pid_ == 0) {
    if (chdir(directory_.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("COLORTERM");
    unsetenv("LINES");
    unsetenv("COLUMNS");
    unsetenv("TMUX");
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Keeps the master from being inherited by programs that later PtyChild objects start.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtyChild::~PtyChild() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(directory_, ignored);
}

void PtyChild::send(std::string_view bytes) { write_all(master_, bytes); }

bool PtyChild::read_more(Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd waiting{master_, POLLIN, 0};
    // The rounded-down milliseconds get one added, so poll does not return before the deadline.
    // For example, 2.7 ms left becomes 2, and poll waits 3. Once the deadline is past, poll makes
    // a single check with a timeout of 0.
    const int ready = poll(&waiting, 1, left.count() > 0 ? static_cast<int>(left.count()) + 1 : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[65536];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // EIO: the slave side is closed
    output_.append(buffer, static_cast<std::size_t>(n));
    // Queries are answered before returning, because a program waiting for a reply would otherwise
    // stall.
    answer_queries();
    return true;
  }
}

void PtyChild::answer_queries() {
  for (const Query& query : kQueries) {
    // Only matches that end in the new bytes; older ones were answered.
    std::size_t from = scanned_ >= query.asked.size() ? scanned_ - query.asked.size() + 1 : 0;
    // Only matches that include a new byte are answered. With scanned_ at 100 and a 4-byte query,
    // the search starts at 97, so a match at 97 ends at 101.
    for (std::size_t at; (at = output_.find(query.asked, from)) != std::string::npos; from = at + 1) {
      if (at + query.asked.size() > scanned_) send(query.answer);
    }
  }
  scanned_ = output_.size();
}

bool PtyChild::read_until(std::string_view marker, std::chrono::milliseconds timeout, std::string* taken) {
  const Clock::time_point deadline = Clock::now() + timeout;
  // Starting at taken_ keeps a marker that was already handed out from matching again.
  std::size_t from = taken_;
  for (;;) {
    const std::size_t at = output_.find(marker, from);
    if (at != std::string::npos) {
      const std::size_t end = at + marker.size();
      if (taken != nullptr) taken->assign(output_, taken_, end - taken_);
      taken_ = end;
      return true;
    }
    // The next search resumes marker-length minus one bytes before the end, so a marker split by
    // reads is still found. For example, an 8-byte marker with 100 bytes of output resumes at 93,
    // but never before taken_.
    from = output_.size() >= marker.size() ? std::max(taken_, output_.size() - marker.size() + 1) : taken_;
    if (!read_more(deadline)) return false;
  }
}

PtyChild::Ending PtyChild::wait(std::chrono::milliseconds timeout) {
  Ending ending;
  const Clock::time_point deadline = Clock::now() + timeout;
  rusage usage{};
  int status = 0;
  for (;;) {
    const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      ending.exited = true;
      break;
    }
    if (Clock::now() >= deadline) {
      // At the deadline the program is killed and reaped with a blocking wait; exited stays false.
      kill(pid_, SIGKILL);
      wait4(pid_, &status, 0, &usage);
      break;
    }
    // Keep reading, so that a program writing its last bytes never blocks.
    if (!read_more(std::min(deadline, Clock::now() + std::chrono::milliseconds(5)))) {
      // Sleeps when nothing was read, for example after the slave side has closed and read_more
      // returns false at once, so the loop does not spin.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The destructor skips the kill, since the pid may already belong to another process.
  pid_ = -1;
  ending.status = status;
  ending.max_rss_kib = usage.ru_maxrss;
  return ending;
}

}  // namespace bench
