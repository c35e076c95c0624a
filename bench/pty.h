// Programs on pseudo-terminals, driven from the master side the way a
// terminal emulator drives them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace bench {

using Clock = std::chrono::steady_clock;

// Both ends of a pseudo-terminal of the given size, the slave raw (no
// echo, no output processing), so that the master reads exactly the bytes
// written to the slave.
class PtyPair {
 public:
  PtyPair(int rows, int columns);
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }

  // Everything written to the slave since the last call, once all of it
  // has arrived at the master.
  std::string take_output();
  // Reads and drops the output in a thread of its own, so that writers
  // never wait for a reader; until stop_discarding.
  void start_discarding();
  void stop_discarding();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::thread discarder_;
};

// Writes all of the bytes to a file descriptor; throws on failure.
void write_all(int fd, std::string_view bytes);

// A program started on a new pseudo-terminal, TERM=xterm-256color, in an
// empty working directory. Everything it writes is kept and read in order.
// Like a terminal, the master answers the queries a full-screen program may
// send: device attributes, cursor position, window size, default
// background and the synchronized-output mode.
class PtyChild {
 public:
  PtyChild(const std::string& path, int rows, int columns);
  ~PtyChild();  // kills the program if it still runs
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  // When the fork was made.
  Clock::time_point started() const { return started_; }
  void send(std::string_view bytes);
  // Reads until the marker arrives and hands out everything up to and
  // including it. False when the program ends or the time runs out first.
  bool read_until(std::string_view marker, std::chrono::milliseconds timeout, std::string* taken = nullptr);

  struct Ending {
    bool exited = false;  // on its own, within the time given
    int status = 0;       // as from waitpid
    long max_rss_kib = 0; // peak resident set, from wait4
  };
  // Waits for the program to end, reading its output meanwhile; kills it
  // when the time runs out.
  Ending wait(std::chrono::milliseconds timeout);

 private:
  // Reads what is there, waiting at most until the deadline; false at end
  // of output or when the deadline passes with nothing read.
  bool read_more(Clock::time_point deadline);
  void answer_queries();

  int master_ = -1;
  pid_t pid_ = -1;
  std::string directory_;
  Clock::time_point started_;
  std::string output_;          // everything read so far
  std::size_t taken_ = 0;       // handed out by read_until up to here
  std::size_t scanned_ = 0;     // searched for queries up to here
};

}  // namespace bench
