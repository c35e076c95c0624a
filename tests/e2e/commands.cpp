/*
 * Starts other programs with fork and execvpe under the test's environment plus the given
 * variables. A command can be run to its end, with its standard output and error collected through
 * two pipes and no more than its time limit to run. A program can also be kept running in a
 * process group of its own until it is stopped. run_command polls the pipes in short slices and
 * checks the child with a non-blocking wait; an ended command's pipes are then drained briefly,
 * and one still running past the deadline is killed and reaped. BackgroundProcess signals its
 * group through the negative pid.
 */
#include "tests/e2e/commands.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// A deadline already passed gives 0, never a negative count, which poll would take as waiting
// forever.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// The test's environment with the given variables set.
std::vector<std::string> merged_environment(const Environment& env) {
  // A sorted map with one value per name, so a given variable such as TERM replaces the inherited
  // one.
  std::map<std::string, std::string> all;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) all[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : env) all[name] = value;
  std::vector<std::string> lines;
  for (const auto& [name, value] : all) lines.push_back(name + "=" + value);
  return lines;
}

// The pointers point into the strings' own buffers, so the vector must stay alive and unchanged
// while they are used; the trailing null ends the list for exec.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// In the child: runs the program, or ends with 127.
[[noreturn]] void exec_in_child(std::vector<std::string> argv, std::vector<std::string> env) {
  std::vector<char*> args = pointers(argv);
  std::vector<char*> envp = pointers(env);
  execvpe(args[0], args.data(), envp.data());
  // Reached only when execvpe fails; _exit leaves out the exit handlers and the stdio buffers
  // copied from the parent.
  _exit(127);
}

// Waits for the child's end until the deadline; its exit status, or none.
std::optional<int> reap(pid_t pid, Clock::time_point deadline) {
  while (true) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // A child ended by a signal gives -1, the same as the default status.
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // An error other than an interrupted call, such as no child of that pid, counts as ended
    // rather than as a timeout.
    if (done < 0 && errno != EINTR) return -1;
    // With the deadline set to now, as the main loop passes it, this checks only once.
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

CommandResult run_command(const std::vector<std::string>& argv, const Environment& env, int timeout_ms) {
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> environment = merged_environment(env);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    exec_in_child(argv, environment);
  }
  // Only the child's copies of the write ends are left, so read returns 0 once the child and
  // whatever inherited them close them.
  close(out_pipe[1]);
  close(err_pipe[1]);

  CommandResult result;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  // Reads what has come; false once both pipes are closed.
  const auto read_pipes = [&](int wait_ms) {
    if (fds[0].fd < 0 && fds[1].fd < 0) return false;
    // A timeout or an error leaves both pipes counted as open; the caller's loop relies on reap to
    // end.
    if (poll(fds, 2, wait_ms) <= 0) return true;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
    return true;
  };
  // Until the command ends. A daemon it leaves behind may hold the pipes,
  // so its end, not theirs, is what counts; then what is left is read.
  std::optional<int> status;
  while (!status && remaining_ms(deadline) > 0) {
    // Slices of at most 20 ms, so the end of a silent child is noticed within about that long.
    read_pipes(std::min(remaining_ms(deadline), 20));
    status = reap(pid, Clock::now());
  }
  if (status) {
    result.finished = true;
    result.status = *status;
    const auto drain_deadline = Clock::now() + std::chrono::milliseconds(200);
    // Ends after 200 ms, when both pipes are closed, or when a poll with no wait finds nothing
    // ready, which leaves every revents at zero.
    while (remaining_ms(drain_deadline) > 0 && read_pipes(0) && (fds[0].revents | fds[1].revents) != 0) {
    }
  } else {
    // finished stays false and status -1, and the output read so far is kept.
    kill(pid, SIGKILL);
    reap(pid, Clock::now() + std::chrono::seconds(5));
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const Environment& env, int pass_fd,
                                     int pass_as) {
  std::vector<std::string> environment = merged_environment(env);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // A group of its own, so that signals sent to the negative pid also reach what the program
    // starts.
    setpgid(0, 0);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (pass_fd >= 0) dup2(pass_fd, pass_as);  // dup2 clears close-on-exec
    exec_in_child(argv, environment);
  }
  setpgid(pid_, pid_);  // also here, so that the group exists before the parent signals it
}

BackgroundProcess::~BackgroundProcess() { stop(); }

bool BackgroundProcess::running() {
  if (pid_ < 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    kill(-pid_, SIGKILL);  // whatever it started
    pid_ = -1;
    return false;
  }
  return true;
}

void BackgroundProcess::stop(int timeout_ms) {
  if (pid_ < 0) return;
  kill(-pid_, SIGTERM);
  if (!reap(pid_, Clock::now() + std::chrono::milliseconds(timeout_ms))) {
    kill(-pid_, SIGKILL);
    reap(pid_, Clock::now() + std::chrono::seconds(5));
  }
  // Sent after the reap as well, for group members still alive when the leader ended on SIGTERM.
  kill(-pid_, SIGKILL);  // children that outlived it
  pid_ = -1;
}

// ready() is checked at least once, even with a timeout of 0.
bool wait_until(const std::function<bool()>& ready, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    if (ready()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<std::string> read_text_file(const std::string& path) {
  // Binary mode keeps the bytes unchanged; an empty file gives an empty string, not none.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace e2e
