// drevakosh-window-bench: the window's figures against the floor program
// (an SDL window that only clears to a new colour per key), both on a
// private X server: key to presented frame, CPU per frame at scale 1 and 3
// (per key, and for a full repaint of the window code driven in this
// process), CPU while the menu blinks at scale 1 and 2, start to first
// frame, peak memory at scale 1 and 3.
//
// Key to frame: an X test extension key press goes in, and the time runs
// until the window's pixels in a band across the picture change (polled
// with XGetImage). CPU is the scheduler's run time of every thread of the
// program (and of the X server, which draws what the program presents).
// Options: --keys N (key presses per run, default 150), --idle-seconds S
// (default 10), --strict (exit status 1 when a target is missed).
// The X server pieces are those of the window's end-to-end tests.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <SDL.h>

#include "console/screen.h"
#include "xvfb/x_server.h"
#include "window/window.h"

namespace {

using Clock = std::chrono::steady_clock;
using xvfb::WindowProgram;
using xvfb::XServer;

// The window code's CPU for a repaint of every cell and the border at
// scale 1: the picture drawn and sent, in microseconds.
constexpr double kFullRepaintLimitUs = 300;

struct Options {
  int keys = 150;
  int idle_seconds = 10;
  bool strict = false;
};

// CPU time of every thread of a process so far, in nanoseconds, from the
// scheduler's own accounting.
double cpu_ns(pid_t pid) {
  double total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "schedstat");
    double run_ns = 0;
    if (in >> run_ns) total += run_ns;
  }
  return total;
}

// The most memory the process has held (VmHWM), in KiB.
long peak_rss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
  }
  return -1;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
  return values[index];
}

void press(Display* display, KeySym key) {
  const KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XFlush(display);
}

// A band across the picture's row 15 at a scale: the colour test's line,
// blank on the menu.
struct Band {
  int x, y, width, height;
};
Band band_at(int scale) { return {16 * scale, (16 + 14 * 16) * scale, 720 * scale, 16 * scale}; }

struct KeyRun {
  std::vector<double> latency_ms;
  double program_cpu_us_per_frame = 0;
  double server_cpu_us_per_frame = 0;
  long peak_rss_kib = 0;
  std::string problem;
};

// Presses keys into the program and times each until the band changes. For
// drevakosh-window the keys go round the colour test: T from the menu,
// thirteen colours with Space, Q back to the menu; the floor changes colour
// on each.
KeyRun run_keys(WindowProgram& program, pid_t server, int scale, int count) {
  KeyRun run;
  auto* display = static_cast<Display*>(program.connection());
  const Band band = band_at(scale);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const double program_start = cpu_ns(program.pid());
  const double server_start = cpu_ns(server);
  for (int i = 0; i < count; ++i) {
    const int step = i % 15;
    const KeySym key = step == 0 ? XK_t : step == 14 ? XK_q : XK_space;
    const raster::Image before = program.grab(band.x, band.y, band.width, band.height);
    const auto start = Clock::now();
    press(display, key);
    bool changed = false;
    while (!changed && Clock::now() - start < std::chrono::seconds(2)) {
      changed = !(program.grab(band.x, band.y, band.width, band.height) == before);
    }
    const auto end = Clock::now();
    if (!changed) {
      run.problem = "a key showed no change within 2 s";
      return run;
    }
    run.latency_ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run.program_cpu_us_per_frame = (cpu_ns(program.pid()) - program_start) / 1000.0 / count;
  run.server_cpu_us_per_frame = (cpu_ns(server) - server_start) / 1000.0 / count;
  run.peak_rss_kib = peak_rss_kib(program.pid());
  return run;
}

double own_cpu_us() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// A screen whose every cell, and the border, differ from those of the
// screen of the other parity.
console::Console full_screen(int parity) {
  console::Console screen;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const int i = row * console::kColumns + column;
      screen.at(row, column) = console::Cell{static_cast<std::uint8_t>(33 + (i + parity) % 90),
                                             static_cast<std::uint8_t>(parity == 0 ? 0x1E : 0x4F)};
    }
  }
  screen.set_border_colour(parity == 0 ? 1 : 4);
  return screen;
}

struct RepaintFigures {
  double program_us = 0;  // this process: drawing, upload, the renderer
  double server_us = 0;   // the X server showing it
  std::string problem;
};

// The program's and the X server's CPU for each of `frames` shows (show(i)
// puts the i-th frame on the window), after 20 shows to warm up.
template <typename Show>
void time_shows(const XServer& server, int frames, const Show& show, RepaintFigures& figures) {
  for (int i = 0; i < 20; ++i) show(i);
  const double program_start = own_cpu_us();
  const double server_start = cpu_ns(server.server_pid());
  for (int i = 0; i < frames; ++i) show(i);
  figures.program_us = (own_cpu_us() - program_start) / frames;
  figures.server_us = (cpu_ns(server.server_pid()) - server_start) / 1000.0 / frames;
}

// CPU per frame when every cell changes: the window code itself, driven in
// this process, alternating two screens that differ everywhere.
RepaintFigures full_repaint(const XServer& server, int scale, int frames) {
  RepaintFigures figures;
  setenv("DISPLAY", server.display().c_str(), 1);
  window::WindowOptions options;
  options.scale = scale;
  std::string error;
  std::unique_ptr<window::Window> shown = window::Window::open(options, error);
  if (!shown) {
    figures.problem = error;
    return figures;
  }
  const console::Console screens[2] = {full_screen(0), full_screen(1)};
  // Each show draws and puts on the window what changed.
  const auto show = [&](int i) { shown->show(screens[i % 2], console::BlinkPhase::kVisible); };
  time_shows(server, frames, show, figures);
  return figures;
}

// The floor of a full repaint: a window of the same size whose every frame
// is a copy of a picture made beforehand into its pixels, sent whole.
RepaintFigures copy_repaint(const XServer& server, int scale, int frames) {
  RepaintFigures figures;
  setenv("DISPLAY", server.display().c_str(), 1);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    figures.problem = SDL_GetError();
    return figures;
  }
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        raster::kImageWidth * scale, raster::kImageHeight * scale, 0);
  SDL_Surface* surface = window == nullptr ? nullptr : SDL_GetWindowSurface(window);
  if (surface == nullptr) {
    figures.problem = SDL_GetError();
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
    return figures;
  }
  const std::size_t bytes = static_cast<std::size_t>(surface->pitch) * static_cast<std::size_t>(surface->h);
  const std::vector<std::uint8_t> pictures[2] = {std::vector<std::uint8_t>(bytes, 0x11),
                                                 std::vector<std::uint8_t>(bytes, 0x77)};
  const auto show = [&](int i) {
    std::memcpy(surface->pixels, pictures[i % 2].data(), bytes);
    SDL_UpdateWindowSurface(window);
  };
  time_shows(server, frames, show, figures);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return figures;
}

// Milliseconds from starting the program to its first picture: a pixel
// inside the title screen's box shows the text screen's blue (the floor
// shows nothing else).
double start_to_first_frame_ms(const XServer& server, const std::vector<std::string>& argv,
                               const std::string& directory) {
  const auto start = Clock::now();
  WindowProgram program(server, argv, directory, true);
  const raster::Rgb blue{0x00, 0x00, 0xAA};
  while (Clock::now() - start < std::chrono::seconds(10)) {
    const raster::Image middle = program.grab(300, 100, 1, 1);
    if (middle.width() == 1 && middle.at(0, 0) == blue) break;
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

struct Row {
  std::string figure, ours, floor, ratio, target, holds;
};

void print(const std::vector<Row>& rows) {
  std::vector<std::size_t> widths(6, 0);
  std::vector<Row> all = {{"figure", "drevakosh-window", "floor", "ratio", "target", "holds"}};
  all.insert(all.end(), rows.begin(), rows.end());
  for (const Row& row : all) {
    const std::string* cells[] = {&row.figure, &row.ours, &row.floor, &row.ratio, &row.target, &row.holds};
    for (std::size_t i = 0; i < 6; ++i) widths[i] = std::max(widths[i], cells[i]->size());
  }
  for (const Row& row : all) {
    const std::string* cells[] = {&row.figure, &row.ours, &row.floor, &row.ratio, &row.target, &row.holds};
    std::string line;
    for (std::size_t i = 0; i < 6; ++i) {
      line += *cells[i] + std::string(widths[i] - cells[i]->size() + 2, ' ');
    }
    line.erase(line.find_last_not_of(' ') + 1);
    std::puts(line.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--keys=")) options.keys = std::max(15, std::atoi(arg.c_str() + 7));
    else if (arg.starts_with("--idle-seconds=")) options.idle_seconds = std::max(1, std::atoi(arg.c_str() + 15));
    else if (arg == "--strict") options.strict = true;
    else {
      std::fprintf(stderr, "usage: drevakosh-window-bench [--keys=N] [--idle-seconds=S] [--strict]\n");
      return 2;
    }
  }
  const std::string window_program = xvfb::build_dir() + "/drevakosh-window";
  const std::string floor_program = DREVAKOSH_FLOOR_WINDOW;
  std::printf("drevakosh-window against the floor (an SDL window that clears to a new colour per key),\n"
              "on Xvfb with openbox; %d key presses a run, %d s idle.\n",
              options.keys, options.idle_seconds);
  std::fflush(stdout);

  try {
    XServer server(2560, 1440);
    const pid_t server_pid = server.server_pid();
    const std::string directory = xvfb::make_temporary_directory();

    KeyRun ours[2], floor[2];
    const int scales[2] = {1, 3};
    for (int i = 0; i < 2; ++i) {
      const std::string scale = std::to_string(scales[i]);
      {
        WindowProgram program(server, {window_program, "--scale", scale, "--keys", "<enter><enter>"}, directory,
                              true);
        ours[i] = run_keys(program, server_pid, scales[i], options.keys);
      }
      {
        WindowProgram program(server, {floor_program, "--scale", scale}, directory, true);
        floor[i] = run_keys(program, server_pid, scales[i], options.keys);
      }
    }

    RepaintFigures repaint[2], copy[2];
    for (int i = 0; i < 2; ++i) {
      repaint[i] = full_repaint(server, scales[i], options.keys);
      copy[i] = copy_repaint(server, scales[i], options.keys);
    }

    // The menu waits with its title blinking: the program wakes at each
    // blink edge and draws the blinking cells anew.
    const int idle_scales[2] = {1, 2};
    const double idle_limits[2] = {0.5, 1.0};
    double idle_ours[2] = {0, 0}, idle_server[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      WindowProgram program(server,
                            {window_program, "--scale", std::to_string(idle_scales[i]), "--keys", "<enter><enter>"},
                            directory, true);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const double program_start = cpu_ns(program.pid());
      const double server_start = cpu_ns(server_pid);
      std::this_thread::sleep_for(std::chrono::seconds(options.idle_seconds));
      idle_ours[i] = (cpu_ns(program.pid()) - program_start) / 1e9 / options.idle_seconds * 100.0;
      idle_server[i] = (cpu_ns(server_pid) - server_start) / 1e9 / options.idle_seconds * 100.0;
    }

    std::vector<double> start_ours, start_floor;
    for (int i = 0; i < 5; ++i) {
      start_ours.push_back(start_to_first_frame_ms(server, {window_program, "--scale", "1"}, directory));
      start_floor.push_back(start_to_first_frame_ms(server, {floor_program, "--scale", "1"}, directory));
    }
    std::filesystem::remove_all(directory);

    std::vector<Row> rows;
    int missed = 0;
    const auto target = [&](const std::string& figure, double ours_value, double floor_value, const char* unit,
                            double limit) {
      const double ratio = ours_value / floor_value;
      const bool holds = ratio <= limit;
      missed += holds ? 0 : 1;
      rows.push_back({figure, format("%.2f ", ours_value) + unit, format("%.2f ", floor_value) + unit,
                      format("%.2f", ratio), "<= " + format("%.2f", limit), holds ? "yes" : "NO"});
    };
    const auto info = [&](const std::string& figure, double ours_value, double floor_value, const char* unit) {
      rows.push_back({figure, format("%.1f ", ours_value) + unit, format("%.1f ", floor_value) + unit,
                      format("%.2f", ours_value / floor_value), "-", ""});
    };
    for (int i = 0; i < 2; ++i) {
      if (!ours[i].problem.empty() || !floor[i].problem.empty()) {
        rows.push_back({"scale " + std::to_string(scales[i]), ours[i].problem, floor[i].problem, "-", "-", "n/a"});
        ++missed;
        continue;
      }
      const std::string at = " (scale " + std::to_string(scales[i]) + ")";
      const bool first_scale = i == 0;
      target("key to frame p50" + at, percentile(ours[i].latency_ms, 0.5), percentile(floor[i].latency_ms, 0.5),
             "ms", 1.2);
      target("key to frame p95" + at, percentile(ours[i].latency_ms, 0.95), percentile(floor[i].latency_ms, 0.95),
             "ms", first_scale ? 1.2 : 1.5);
      if (first_scale) {
        target("CPU per key's frame, program" + at, ours[i].program_cpu_us_per_frame,
               floor[i].program_cpu_us_per_frame, "us", 1.5);
      } else {
        info("CPU per key's frame, program" + at, ours[i].program_cpu_us_per_frame,
             floor[i].program_cpu_us_per_frame, "us");
      }
      info("CPU per key's frame, X server" + at, ours[i].server_cpu_us_per_frame, floor[i].server_cpu_us_per_frame,
           "us");
      if (!repaint[i].problem.empty() || !copy[i].problem.empty()) {
        rows.push_back({"CPU per full repaint" + at, repaint[i].problem, copy[i].problem, "-", "-", "n/a"});
        ++missed;
      } else {
        // The window code's own time has a limit of its own; the copy of
        // a finished picture is shown beside it.
        const double limit_us = first_scale ? kFullRepaintLimitUs : 0;
        const bool holds = limit_us == 0 || repaint[i].program_us <= limit_us;
        missed += holds ? 0 : 1;
        rows.push_back({"CPU per full repaint, window code" + at, format("%.1f us", repaint[i].program_us),
                        format("copy %.1f us", copy[i].program_us),
                        format("%.2f", repaint[i].program_us / copy[i].program_us),
                        limit_us == 0 ? "-" : "<= " + format("%.0f us", limit_us), limit_us == 0 ? "" : holds ? "yes" : "NO"});
        rows.push_back({"CPU per full repaint, X server" + at, format("%.1f us", repaint[i].server_us),
                        format("copy %.1f us", copy[i].server_us),
                        format("%.2f", repaint[i].server_us / copy[i].server_us), "-", ""});
      }
    }
    for (int i = 0; i < 2; ++i) {
      const std::string at = " (scale " + std::to_string(idle_scales[i]) + ")";
      const bool idle_holds = idle_ours[i] <= idle_limits[i];
      missed += idle_holds ? 0 : 1;
      rows.push_back({"CPU while the menu blinks" + at, format("%.2f %% of a core", idle_ours[i]), "-", "-",
                      "<= " + format("%.1f", idle_limits[i]) + " %", idle_holds ? "yes" : "NO"});
      rows.push_back({"X server CPU meanwhile" + at, format("%.2f %% of a core", idle_server[i]), "-", "-", "-", ""});
    }
    info("start to first frame (median of 5)", percentile(start_ours, 0.5), percentile(start_floor, 0.5), "ms");
    for (int i = 0; i < 2; ++i) {
      if (ours[i].peak_rss_kib <= 0 || floor[i].peak_rss_kib <= 0) continue;
      target("peak memory, VmHWM (scale " + std::to_string(scales[i]) + ")",
             static_cast<double>(ours[i].peak_rss_kib) / 1024.0, static_cast<double>(floor[i].peak_rss_kib) / 1024.0,
             "MiB", 1.2);
    }
    print(rows);
    return options.strict && missed > 0 ? 1 : 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "drevakosh-window-bench: %s\n", e.what());
    return 2;
  }
}
