// A game module that behaves as badly as a module can, for the window's
// hand-over tests. What it does is named in hostile.mode in the current
// directory; it writes its progress (and the ids of the processes it
// starts) to hostile.log there.
//   sgr17        a colour sequence of 17 parameters, and 16 separators
//                alone; then "SURVIVED SGR17", ends with 4 on a key
//   flood        4 MB in one write; then "SURVIVED FLOOD", ends with 4 on
//                a key
//   deaf         ignores the hang-up, starts a child that does the same,
//                and both close the terminal and wait for ever
//   leaves-child starts a child deaf to the hang-up that keeps the
//                terminal, shows "LEFT A CHILD" and ends with 5
//   bytes        writes the bytes of hostile.bytes as they are; then
//                "SURVIVED BYTES", ends with 4 on a key
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::ofstream log_file;

void log(const std::string& line) { log_file << line << "\n" << std::flush; }

void write_all(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

int end_on_a_key() {
  char key = 0;
  log("written");
  return read(STDIN_FILENO, &key, 1) == 1 ? 4 : 6;
}

void close_terminal() {
  for (int fd = 0; fd <= 2; ++fd) close(fd);
}

}  // namespace

int main() {
  std::ifstream mode_file("hostile.mode");
  std::string mode;
  mode_file >> mode;
  log_file.open("hostile.log");
  log("mode " + mode);

  if (mode == "sgr17") {
    write_all("\x1b[0;1;3;4;5;7;9;38;2;1;2;3;48;2;4;5;6mX");
    std::string ones;
    for (int i = 0; i < 16; ++i) ones += "1;";
    write_all("\x1b[" + ones + "m");
    write_all("\x1b[0m\r\nSURVIVED SGR17");
    return end_on_a_key();
  }
  if (mode == "flood") {
    write_all(std::string(4 << 20, 'A'));
    write_all("\x1b[0m\x1b[2J\x1b[1;1HSURVIVED FLOOD");
    return end_on_a_key();
  }
  if (mode == "bytes") {
    std::ifstream bytes_file("hostile.bytes", std::ios::binary);
    std::stringstream bytes;
    bytes << bytes_file.rdbuf();
    write_all(bytes.str());
    write_all("\x18\x1b[0m\x1b[2J\x1b[1;1HSURVIVED BYTES");
    return end_on_a_key();
  }
  if (mode == "deaf") {
    signal(SIGHUP, SIG_IGN);
    write_all("\x1b[0m\r\nDEAF MODULE");
    const pid_t child = fork();
    if (child == 0) {
      close_terminal();
      for (;;) pause();
    }
    log("pids " + std::to_string(getpid()) + " " + std::to_string(child));
    close_terminal();
    for (;;) pause();
  }
  if (mode == "leaves-child") {
    const pid_t child = fork();
    if (child == 0) {
      signal(SIGHUP, SIG_IGN);
      sleep(60);
      _exit(0);
    }
    log("pids " + std::to_string(getpid()) + " " + std::to_string(child));
    write_all("\x1b[0m\r\nLEFT A CHILD");
    return 5;
  }
  log("unknown mode");
  return 2;
}
