// End-to-end harness for the window: a private X server with a window
// manager, the real drevakosh-window in it, keys through the X test
// extension (xdotool), the window's pixels read back, and the capture
// tool's pictures to compare them with.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "raster/image.h"

namespace window_e2e {

// A private X server (Xvfb, on the first free display number) with
// openbox, for as long as the object lives.
class XServer {
 public:
  // Throws std::runtime_error when the server or the window manager does
  // not start.
  XServer(int width, int height);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& display() const { return display_; }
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

// drevakosh-window running on an X server, with its window.
class WindowProgram {
 public:
  // Starts the program in `directory` with the arguments; waits for its
  // window to be shown (throws std::runtime_error when it is not within
  // the time).
  WindowProgram(const XServer& server, const std::vector<std::string>& args, const std::string& directory);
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
  // The window's size and its pixels as the X server has them.
  raster::Image grab() const;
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

 private:
  const XServer* server_;
  std::string directory_;
  pid_t pid_ = -1;
  unsigned long window_ = 0;
  std::optional<int> status_;
  void* display_ = nullptr;  // the test's own connection (Display*)
};

// The picture drevakosh-capture writes for its arguments (without -o).
raster::Image capture(const std::vector<std::string>& args);

// Reads an RGB PNG file.
raster::Image read_png(const std::string& path);

// Where a picture of `expected` is looked for in a window picture: its
// top-left corner and the size of one picture pixel.
struct Placement {
  int x = 0, y = 0, scale = 1;
};

// How a window picture differs from the expected one: the number of
// picture pixels that differ, the first few positions, and the pixels
// outside the picture that are not `surround` (none given: not checked).
struct Difference {
  long pixels = 0;
  long outside = 0;
  std::string where;
  bool none() const { return pixels == 0 && outside == 0; }
};
Difference compare(const raster::Image& window, const raster::Image& expected, Placement placement,
                   std::optional<raster::Rgb> surround = std::nullopt);

// Grabs the window until it shows one of the expected pictures (returns its
// index) or the time runs out (returns -1, after saving the last grab and
// the first expected picture under the name and printing how they differ).
int wait_for_picture(WindowProgram& program, const std::vector<raster::Image>& expected, Placement placement,
                     const std::string& name, std::chrono::milliseconds timeout = std::chrono::seconds(10),
                     std::optional<raster::Rgb> surround = std::nullopt);

// The build directory, where the programs are.
std::string build_dir();
// A new empty directory under the build directory's test area.
std::string make_temporary_directory();

}  // namespace window_e2e
