/*
 * Starts a private virtual X server, optionally with openbox as window manager, then runs the
 * window program on it, finds its window through `_NET_WM_PID` and lets tests type keys, read
 * window properties, grab pixels, read the clipboard, close the window and wait for the exit.
 * XServer owns the server and window manager processes and stops them when destroyed. Each
 * WindowProgram keeps a pointer to its XServer, which must outlive it, plus its own display
 * connection and child process. The window is found during construction, so every other
 * WindowProgram call works on that window (or on none, 0, when the program was allowed to end
 * first).
 */
#include "xvfb/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>


namespace xvfb {

namespace {

using Clock = std::chrono::steady_clock;
using raster::Image;
using raster::Rgb;

// One budget, counted from a single deadline, covers both the display number and openbox's
// readiness in XServer, and separately the window's appearance in WindowProgram.
constexpr auto kStartTimeout = std::chrono::seconds(15);

// X errors (a window gone while it is looked at) are answered by the calls
// that failed; they must not end the test program.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The pointers point into the strings' own buffers, so `strings` must outlive the result; the
// trailing null ends the list as execve requires.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Starts a program; its standard output and error go to the file named (or
// /dev/null), standard input is /dev/null. keep_fd stays open in it.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> environment, const std::string& directory,
            const std::string& output_file = "", int keep_fd = -1) {
  // The child sets up its descriptors and directory and then replaces itself; the parent only gets
  // the pid back.
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // The child leads a process group of its own, apart from the test's.
    setpgid(0, 0);
    const int null_fd = ::open("/dev/null", O_RDWR);
    const int out_fd = output_file.empty() ? null_fd : ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null_fd, 0);
    dup2(out_fd, 1);
    dup2(out_fd, 2);
    // Every inherited descriptor from 3 up to 1023 is closed, so the test's pipe ends and X
    // connections do not leak into the child; only keep_fd survives, which Xvfb needs for
    // -displayfd.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != keep_fd) ::close(fd);
    }
    // 126 for a directory that cannot be entered and 127 for a program that cannot run, as shells
    // report them; execve does not search PATH, so args[0] must be a full path (hence
    // find_program).
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> args = c_strings(argv);
    std::vector<char*> env = c_strings(environment);
    execve(args[0], args.data(), env.data());
    _exit(127);
  }
  return pid;
}

// A death by signal reads as 128 plus the signal, as in a shell: SIGKILL (9) gives 137; a stopped
// or continued child gives none.
std::optional<int> decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return std::nullopt;
}

// Ends a process started by spawn and reaps it.
void stop(pid_t pid, int signal_number = SIGTERM) {
  // A pid of 0 or less means nothing was started; passing it to kill would signal a whole group
  // instead.
  if (pid <= 0) return;
  kill(pid, signal_number);
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  int status = 0;
  // Up to three seconds of polling in 10 ms steps for the process to end on its own, then SIGKILL
  // and a blocking reap.
  while (Clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

// The first of the three folders holding an executable of that name wins.
std::string find_program(const std::string& name) {
  for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    const std::string path = std::string(folder) + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  throw std::runtime_error(name + " is not installed (make test installs it)");
}

// The handler is installed for the whole process before each connection opens.
Display* open_display(const std::string& name) {
  XSetErrorHandler(ignore_x_error);
  return XOpenDisplay(name.c_str());
}

// The value of a CARDINAL property, or none.
std::optional<unsigned long> cardinal_property(Display* display, ::Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) != Success) {
    return std::nullopt;
  }
  std::optional<unsigned long> value;
  if (data != nullptr && count == 1 && format == 32) value = *reinterpret_cast<unsigned long*>(data);
  if (data != nullptr) XFree(data);
  return value;
}

// The shown window with the process id, searched from `under` down.
::Window find_window_of(Display* display, ::Window under, Atom pid_atom, pid_t pid) {
  // Depth first: a window matches only if it is viewable and its pid property equals `pid`;
  // otherwise its children are searched in stacking order and the first match ends the search. 0
  // when nothing matches or a window vanished mid-query.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, under, &attributes) != 0 && attributes.map_state == IsViewable) {
    const auto owner = cardinal_property(display, under, pid_atom);
    if (owner && *owner == static_cast<unsigned long>(pid)) return under;
  }
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, under, &root, &parent, &children, &count) == 0) return 0;
  ::Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) found = find_window_of(display, children[i], pid_atom, pid);
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

std::string build_dir() { return DREVAKOSH_BUILD_DIR; }

// mkdtemp fills in the XXXXXX in place, so each call yields a fresh directory under the build
// directory.
std::string make_temporary_directory() {
  const std::string base = build_dir() + "/window_e2e_tmp";
  std::filesystem::create_directories(base);
  std::string pattern = base + "/run-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

XServer::XServer(int width, int height, bool window_manager) {
  const std::string xvfb = find_program("Xvfb");
  const std::string openbox = find_program("openbox");
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  // -displayfd: the server takes the first free display number and writes
  // it, so tests running side by side never share one.
  server_ = spawn({xvfb, "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0",
                   std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"},
                  {"PATH=/usr/bin:/bin"}, "", "", pipe_fds[1]);
  ::close(pipe_fds[1]);
  // Xvfb writes the display number and a newline; reading goes on until the newline has come.
  std::string number;
  const auto deadline = Clock::now() + kStartTimeout;
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd fd{pipe_fds[0], POLLIN, 0};
    // The 100 ms poll lets the loop recheck the deadline; a read of 0 means end of file, the
    // server has closed its end (it has exited).
    if (poll(&fd, 1, 100) <= 0) continue;
    char chunk[32];
    const ssize_t n = read(pipe_fds[0], chunk, sizeof chunk);
    if (n <= 0) break;
    number.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  if (number.find('\n') == std::string::npos) {
    stop(server_);
    throw std::runtime_error("Xvfb did not start");
  }
  // For example "12\n" gives ":12".
  display_ = ":" + number.substr(0, number.find('\n'));
  // Without a window manager the server is ready as soon as it has named its display.
  if (!window_manager) return;

  // openbox gets this server's environment, so its DISPLAY is this server.
  window_manager_ = spawn({openbox, "--sm-disable"}, environment(), "");
  // The window manager is ready once it has announced itself on the root.
  Display* display = open_display(display_);
  if (display == nullptr) throw std::runtime_error("cannot connect to " + display_);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  bool ready = false;
  while (!ready && Clock::now() < deadline) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The root's `_NET_SUPPORTING_WM_CHECK` holds one window once openbox has announced itself;
    // polled every 20 ms.
    if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        count == 1) {
      ready = true;
    }
    if (data != nullptr) XFree(data);
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The check window comes before openbox takes windows over: ready once a
  // window of ours gets its frame. (A window mapped before that may wait
  // for ever for the window manager to show it.)
  bool managing = false;
  if (ready) {
    const ::Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    // A map asked for while openbox is still starting can be lost: asked
    // again until it is done.
    for (int attempt = 0; !managing && Clock::now() < deadline; ++attempt) {
      // Every 20th pass, roughly every 200 ms, the probe is unmapped and mapped again.
      if (attempt % 20 == 0) {
        XUnmapWindow(display, probe);
        XMapWindow(display, probe);
        XFlush(display);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ::Window root = 0, parent = 0;
      ::Window* children = nullptr;
      unsigned int count = 0;
      // Once openbox has put the probe in a frame, its parent is no longer the root.
      if (XQueryTree(display, probe, &root, &parent, &children, &count) != 0) managing = parent != root;
      if (children != nullptr) XFree(children);
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
  }
  XCloseDisplay(display);
  // A constructor that throws runs no destructor, so both processes are stopped here by hand.
  if (!ready || !managing) {
    stop(window_manager_);
    stop(server_);
    throw std::runtime_error("openbox did not start on " + display_);
  }
}

// The window manager goes first, while its server is still there.
XServer::~XServer() {
  stop(window_manager_);
  stop(server_);
}

// Only PATH, DISPLAY and HOME (when the test has it) are passed on; nothing else of the test's
// environment reaches the programs.
std::vector<std::string> XServer::environment() const {
  std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "DISPLAY=" + display_};
  if (const char* home = std::getenv("HOME")) env.push_back(std::string("HOME=") + home);
  // In a sanitizer build the leak check is off for the programs started
  // here: SDL unloads the libraries it opened (the GL driver, D-Bus) before
  // the check runs, and what they keep for the process's lifetime cannot
  // be told from the program's own. Every other check stays on.
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
  return env;
}

// Output goes to /dev/null. A wait interrupted by a signal is retried; any other wait failure, or
// an end by signal, gives -1.
int run(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
        const std::string& directory) {
  const pid_t pid = spawn(argv, environment, directory);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

WindowProgram::WindowProgram(const XServer& server, const std::vector<std::string>& args,
                             const std::string& directory, const std::vector<std::string>& environment, Seen seen)
    : server_(&server), directory_(directory) {
  // The program under test from the build directory, followed by the test's arguments.
  std::vector<std::string> argv = {build_dir() + "/drevakosh-window"};
  argv.insert(argv.end(), args.begin(), args.end());
  start(argv, environment, seen);
}

// Runs argv as given, with start's default environment and Seen; the bool only selects this
// overload.
WindowProgram::WindowProgram(const XServer& server, const std::vector<std::string>& argv,
                             const std::string& directory, bool)
    : server_(&server), directory_(directory) {
  start(argv);
}

void WindowProgram::start(std::vector<std::string> argv, const std::vector<std::string>& environment, Seen seen) {
  // The server's environment first, then the caller's entries appended after it.
  std::vector<std::string> env = server_->environment();
  env.insert(env.end(), environment.begin(), environment.end());
  // Both output streams of the program land in window.err in its directory, which error_output
  // reads back.
  pid_ = spawn(argv, env, directory_, directory_ + "/window.err");
  Display* display = open_display(server_->display());
  if (display == nullptr) throw std::runtime_error("cannot connect to " + server_->display());
  display_ = display;
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  const auto deadline = Clock::now() + kStartTimeout;
  // Searched every 2 ms until the window is found, the deadline passes or the program ends.
  while (window_ == 0 && Clock::now() < deadline && running()) {
    window_ = find_window_of(display, DefaultRootWindow(display), pid_atom, pid_);
    if (window_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // With kUnlessEndedFirst, a program that ended without showing a window is accepted; window_
  // stays 0.
  if (window_ == 0 && seen == Seen::kUnlessEndedFirst && !running()) return;
  if (window_ == 0) {
    // `/proc/<pid>/wchan` names the kernel function the process sleeps in, for the error message
    // only.
    std::ifstream wchan("/proc/" + std::to_string(pid_) + "/wchan");
    std::string waiting_in;
    wchan >> waiting_in;
    throw std::runtime_error("the window did not appear (the program " +
                             (running() ? "is waiting in " + waiting_in : "has ended") + "): " + error_output());
  }
  // Keys go to the focused window.
  run({"/usr/bin/xdotool", "windowactivate", "--sync", std::to_string(window_)}, server_->environment());
}

WindowProgram::~WindowProgram() {
  // Killed outright with SIGKILL, with no grace period.
  if (running()) stop(pid_, SIGKILL);
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

bool WindowProgram::keys(const std::vector<std::string>& names) {
  // xdotool types the named keys 30 ms apart; true only when it exits with 0.
  std::vector<std::string> argv = {"/usr/bin/xdotool", "key", "--delay", "30"};
  argv.insert(argv.end(), names.begin(), names.end());
  return run(argv, server_->environment()) == 0;
}

std::vector<unsigned long> WindowProgram::cardinals(const std::string& property) const {
  auto* display = static_cast<Display*>(display_);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  // Up to 1<<20 items are read; the result is empty unless the property exists as CARDINAL in
  // format 32.
  if (XGetWindowProperty(display, window_, XInternAtom(display, property.c_str(), False), 0, 1 << 20, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + count);
  }
  if (data != nullptr) XFree(data);
  return values;
}

std::pair<std::string, std::string> WindowProgram::window_class() const {
  XClassHint hint{};
  std::pair<std::string, std::string> names;
  // The WM_CLASS instance and class names, each empty when not set; Xlib's copies are freed either
  // way.
  if (XGetClassHint(static_cast<Display*>(display_), window_, &hint) != 0) {
    if (hint.res_name != nullptr) names.first = hint.res_name;
    if (hint.res_class != nullptr) names.second = hint.res_class;
  }
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return names;
}

std::pair<int, int> WindowProgram::minimum_size() const {
  XSizeHints hints{};
  long supplied = 0;
  // {0, 0} when the window gives no normal hints or those hints lack a minimum size.
  if (XGetWMNormalHints(static_cast<Display*>(display_), window_, &hints, &supplied) == 0 ||
      (hints.flags & PMinSize) == 0) {
    return {0, 0};
  }
  return {hints.min_width, hints.min_height};
}

std::pair<int, int> WindowProgram::size() const {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(static_cast<Display*>(display_), window_, &attributes) == 0) return {0, 0};
  return {attributes.width, attributes.height};
}

Image WindowProgram::grab() const {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(static_cast<Display*>(display_), window_, &attributes) == 0) return Image(0, 0);
  return grab(0, 0, attributes.width, attributes.height);
}

Image WindowProgram::grab(int x, int y, int width, int height) const {
  auto* display = static_cast<Display*>(display_);
  XImage* x_image = XGetImage(display, window_, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
  if (x_image == nullptr) return Image(0, 0);
  Image image(width, height);
  // Shifts the mask down to its lowest set bit and keeps the bits under it: pixel 0x336699 with
  // red mask 0xff0000 shifts by 16 and gives 0x33.
  const auto channel = [](unsigned long pixel, unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++shift;
    }
    return static_cast<std::uint8_t>((pixel >> shift) & mask);
  };
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const unsigned long pixel = XGetPixel(x_image, column, row);
      image.at(column, row) = Rgb{channel(pixel, x_image->red_mask), channel(pixel, x_image->green_mask),
                                  channel(pixel, x_image->blue_mask)};
    }
  }
  XDestroyImage(x_image);
  return image;
}

std::string WindowProgram::title() const {
  auto* display = static_cast<Display*>(display_);
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // Read as UTF8_STRING, up to 1024 32-bit units (4096 bytes); for 8-bit data count is the byte
  // count. Empty when the title is not set.
  if (XGetWindowProperty(display, window_, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return title;
}

void WindowProgram::close() {
  auto* display = static_cast<Display*>(display_);
  // The WM_DELETE_WINDOW message that a window manager sends for its close button, sent straight
  // to the window.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window_;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window_, False, NoEventMask, &event);
  XFlush(display);
}

std::optional<int> WindowProgram::wait_exit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Checked at least once, even with a zero timeout; the exit status, or none if the program still
  // runs at the deadline.
  do {
    if (!running()) return status_;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (Clock::now() < deadline);
  return std::nullopt;
}

bool WindowProgram::running() {
  // A reaped child cannot be waited for again, so the status once taken is kept and answers from
  // then on.
  if (status_) return false;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    // A status that decodes to nothing is kept as -1.
    status_ = decode_status(status).value_or(-1);
    return false;
  }
  return done == 0;
}

std::optional<std::string> WindowProgram::clipboard() const {
  auto* display = static_cast<Display*>(display_);
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom target = XInternAtom(display, "DREVAKOSH_TEST_PASTE", False);
  // No owner: nothing was ever copied.
  if (XGetSelectionOwner(display, clipboard) == 0) return std::nullopt;
  // The owner writes the text into a property of a window of ours.
  const ::Window requestor = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  // The owner is asked to convert the clipboard to UTF-8 text into the `DREVAKOSH_TEST_PASTE`
  // property of the requestor window.
  XConvertSelection(display, clipboard, utf8, target, requestor, CurrentTime);
  XFlush(display);
  std::optional<std::string> text;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!text && Clock::now() < deadline) {
    XEvent event;
    if (XCheckTypedWindowEvent(display, requestor, SelectionNotify, &event) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    // A property of None in the reply means the owner refused the conversion.
    if (event.xselection.property == 0) break;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Read with delete set, so the property is removed once taken.
    if (XGetWindowProperty(display, requestor, target, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
      text = std::string(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) XFree(data);
  }
  XDestroyWindow(display, requestor);
  return text;
}

std::string WindowProgram::error_output() const {
  // Whatever the program has written to standard output and error so far; empty when the file does
  // not exist.
  std::ifstream in(directory_ + "/window.err");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace xvfb
