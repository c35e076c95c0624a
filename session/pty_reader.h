// What a module writes to its terminal, read ahead on a thread of its own,
// and its end watched there too: the display's thread is woken whenever
// there is something new, and never blocks on the module.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "session/module_process.h"

namespace session {

// The most output read ahead of the display: beyond it the module waits in
// its writes until the display has shown what came.
inline constexpr std::size_t kReadAhead = 64 * 1024;

// What the reader has seen.
struct ReaderState {
  bool output_ended = false;  // the terminal is read no more
  bool module_ended = false;  // reaped: the process's status() holds its status
};

class PtyReader {
 public:
  // Reads the terminal's master side `fd` and watches `module`; `wake` is
  // called from the reader's thread, once for everything new until take().
  PtyReader(int fd, ModuleProcess& module, std::function<void()> wake);
  ~PtyReader();
  PtyReader(const PtyReader&) = delete;
  PtyReader& operator=(const PtyReader&) = delete;

  // Appends what came since the last call.
  ReaderState take(std::string& out);

 private:
  void poke();
  void wake_display();
  void run();

  int fd_;
  ModuleProcess* module_;
  std::function<void()> wake_;
  int control_ = -1;
  std::mutex mutex_;
  std::string buffer_;
  ReaderState state_;
  bool woken_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace session
