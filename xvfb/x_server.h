// A private X server (Xvfb) with a window manager, and programs with
// windows on it: for the window's end-to-end tests and its benchmark.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "raster/image.h"

namespace xvfb {

// A private X server (Xvfb, on the first free display number) with
// openbox (or bare), for as long as the object lives.
class XServer {
 public:
  // Throws std::runtime_error when the server or the window manager does
  // not start.
  XServer(int width, int height, bool window_manager = true);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& display() const { return display_; }
  // The X server's process.
  pid_t server_pid() const { return server_; }
  // The environment for a program on this display: PATH, HOME and DISPLAY.
  std::vector<std::string> environment() const;

 private:
  pid_t server_ = -1;
  pid_t window_manager_ = -1;
  std::string display_;
};

// Runs a program to its end with the environment given; returns its exit
// status, or -1 when it did not end normally.
int run(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
        const std::string& directory = "");

// A program with a window on an X server (drevakosh-window, or the
// benchmark's floor program).
class WindowProgram {
 public:
  // Whether its window must be seen: a program that may end at once on its
  // own may also end before that, and then has no window.
  enum class Seen { kRequired, kUnlessEndedFirst };
  // Starts drevakosh-window in `directory` with the arguments (and these
  // variables, NAME=value, besides the server's environment); waits for
  // its window to be shown (throws std::runtime_error when it is not within
  // the time, or the program ended first where that is not allowed).
  WindowProgram(const XServer& server, const std::vector<std::string>& args, const std::string& directory,
                const std::vector<std::string>& environment = {}, Seen seen = Seen::kRequired);
  // The same for another program, argv[0] its path.
  WindowProgram(const XServer& server, const std::vector<std::string>& argv, const std::string& directory,
                bool other_program);
  // Kills a program still running and reaps it.
  ~WindowProgram();
  WindowProgram(const WindowProgram&) = delete;
  WindowProgram& operator=(const WindowProgram&) = delete;

  pid_t pid() const { return pid_; }
  unsigned long window() const { return window_; }

  // Presses keys as xdotool names them ("Return", "n", "ctrl+shift+s"),
  // through the X test extension into the focused window; true when
  // xdotool succeeded.
  bool keys(const std::vector<std::string>& names);
  // The window's size and its pixels as the X server has them, or those of
  // a part of it.
  raster::Image grab() const;
  raster::Image grab(int x, int y, int width, int height) const;
  // A property of 32-bit numbers of the window (_NET_WM_ICON), empty when
  // it has none.
  std::vector<unsigned long> cardinals(const std::string& property) const;
  // The window's class (WM_CLASS: instance and class).
  std::pair<std::string, std::string> window_class() const;
  // The smallest size the window asks the window manager for (0 x 0 none).
  std::pair<int, int> minimum_size() const;
  // The window's inside size (0 x 0 when it is gone).
  std::pair<int, int> size() const;
  // The test's own connection to the server (a Display*).
  void* connection() const { return display_; }
  // The window's title.
  std::string title() const;
  // Asks the window to close, as the window manager's close button does.
  void close();
  // Waits for the program to end; its exit status (128 + signal for one
  // ended by a signal), or none when it is still running after the time.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);
  // Whether it is still running.
  bool running();
  // What it wrote to standard error.
  std::string error_output() const;
  // The text on the clipboard (the CLIPBOARD selection as UTF-8), or none
  // when nobody holds it.
  std::optional<std::string> clipboard() const;

 private:
  void start(std::vector<std::string> argv, const std::vector<std::string>& environment = {},
             Seen seen = Seen::kRequired);

  const XServer* server_;
  std::string directory_;
  pid_t pid_ = -1;
  unsigned long window_ = 0;
  std::optional<int> status_;
  void* display_ = nullptr;  // the test's own connection (Display*)
};

// The build directory, where the programs are.
std::string build_dir();
// A new empty directory under the build directory's test area.
std::string make_temporary_directory();

}  // namespace xvfb
