// Other programs run by the tests in real terminals (tmux, an X server,
// xterm): a command run to its end with a time limit, a process kept running
// in the background until the test is over, and waits with a bound.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct CommandResult {
  bool finished = false;  // ended within the time; otherwise it was killed
  int status = -1;        // exit status when it exited, else -1
  std::string out;        // standard output
  std::string err;        // standard error
  bool ok() const { return finished && status == 0; }
};

// Variables to set for the command, on top of the test's own environment.
using Environment = std::map<std::string, std::string>;

// Runs argv[0] (looked up in PATH) with no standard input and waits for its
// end, at most timeout_ms; a command still running then is killed.
CommandResult run_command(const std::vector<std::string>& argv, const Environment& env = {}, int timeout_ms = 10'000);

// A program started in a process group of its own, ended with its group
// (SIGTERM, then SIGKILL) and reaped when the object goes. An extra pipe
// can be passed to it as descriptor pass_fd (for Xvfb's -displayfd).
class BackgroundProcess {
 public:
  BackgroundProcess(const std::vector<std::string>& argv, const Environment& env = {}, int pass_fd = -1,
                    int pass_as = -1);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Whether it is still running (reaps it when it has ended).
  bool running();
  // Ends the process group and reaps the process: SIGTERM, and SIGKILL for
  // what is left after timeout_ms.
  void stop(int timeout_ms = 3000);

 private:
  pid_t pid_ = -1;
};

// Checks ready() every few milliseconds until it holds; false when
// timeout_ms pass first.
bool wait_until(const std::function<bool()>& ready, int timeout_ms);

// The whole content of a file; none when it cannot be read.
std::optional<std::string> read_text_file(const std::string& path);

}  // namespace e2e
