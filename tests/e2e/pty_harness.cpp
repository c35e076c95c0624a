/*
 * Runs a program under a pseudo-terminal and reads its output back through an emulated screen, so
 * tests can send keys, wait for screens and compare what is shown with a console picture.
 * PtySession owns the master side and the child process. All reading happens inside pump: it
 * appends the bytes to output_, feeds them to the TerminalScreen, then lets write_replies send the
 * emulator's query answers and any queued keys back to the program. TerminalScreen wraps
 * session::Interpreter and turns its cells into TerminalCell values with colours resolved to RGB.
 * The compare functions walk those cells against a console::Console or another screen and collect
 * readable differences. Only wait_exit and the destructor reap the child.
 */
#include "tests/e2e/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "console/cp437.h"
#include "headless/run.h"
#include "script/script.h"
#include "raster/palette.h"

namespace e2e {
namespace {

// The colour cube (16-231) and grey ramp (232-255) as xterm and nearly every
// terminal define them. libvterm's own cube uses steps of 0x33, which no
// common terminal does, so indexed colours above 15 are resolved here.
Rgb xterm_256_rgb(int index) {
  // Grey ramp: 232 gives level 8 and each step adds 10, so 255 gives 8 + 230 = 238.
  if (index >= 232) {
    const auto level = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {level, level, level};
  }
  constexpr std::uint8_t kSteps[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
  // Cube digits in base 6, red most significant: 196 gives cube 180, so 180/36 = 5 (FF), 180/6%6 =
  // 0 (00), 180%6 = 0 (00), giving FF0000.
  const int cube = index - 16;
  return {kSteps[cube / 36], kSteps[cube / 6 % 6], kSteps[cube % 6]};
}

using Clock = std::chrono::steady_clock;

// Clamped at zero, so callers treat 0 as "deadline passed" and never hand poll a negative
// (infinite) timeout.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

std::string system_error(const std::string& what, int error) { return what + ": " + std::strerror(error); }

}  // namespace

// Six hex digits plus the terminating NUL fill the 8-byte buffer exactly: {0xAA, 0x55, 0x00} gives
// "AA5500".
std::string to_string(Rgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", colour.red, colour.green, colour.blue);
  return text;
}

Rgb palette_rgb(int colour) {
  const raster::Rgb c = raster::palette_colour(colour);
  return {c.r, c.g, c.b};
}

namespace {

// Always asks for the alternate screen. With vga_palette, each of the 16 ANSI slots is given the
// console colour that raster::terminal_colour_index maps it to, so ANSI colour numbers show the
// console palette.
session::InterpreterOptions screen_options(int rows, int columns, bool vga_palette) {
  session::InterpreterOptions options;
  options.rows = rows;
  options.columns = columns;
  options.alternate_screen = true;
  if (vga_palette) {
    std::array<std::array<std::uint8_t, 3>, 16> palette{};
    for (int index = 0; index < 16; ++index) {
      const Rgb rgb = palette_rgb(raster::terminal_colour_index(index));
      palette[static_cast<std::size_t>(index)] = {rgb.red, rgb.green, rgb.blue};
    }
    options.palette = palette;
  }
  return options;
}

Rgb rgb_of(const session::InterpretedColour& colour) { return {colour.red, colour.green, colour.blue}; }

}  // namespace

TerminalScreen::TerminalScreen(int rows, int columns, bool vga_palette)
    : rows_(rows), columns_(columns), interpreter_(screen_options(rows, columns, vga_palette), *this) {}

// Handles the OSC strings the interpreter passes up: answers the background query, tracks the
// default background, and records every string in osc_strings_.
void TerminalScreen::osc(std::string_view text) {
  if (text == "11;?") {
    if (background_reply_) {
      // The interpreter's pending answers are moved into replies_ first, so the OSC 11 answer
      // reaches the program after any queries that came before it in the stream.
      replies_ += interpreter_.take_replies();
      // Nothing is answered when background_reply_ is empty, as a terminal without OSC 11 support
      // would behave.
      replies_ += "\x1b]11;" + *background_reply_ + "\x1b\\";
    }
  } else if (text.starts_with("11;")) {
    default_background_ = text.substr(3);
  } else if (text == "111" || text.starts_with("111;")) {
    default_background_.clear();
  }
  osc_strings_.emplace_back(text);
}

// Keeps rows_ and columns_ in step with the interpreter, because row_text and contains loop over
// them.
void TerminalScreen::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  interpreter_.resize(rows, columns);
}

TerminalCell TerminalScreen::cell(int row, int column) const {
  const session::InterpretedCell raw = interpreter_.cell(row, column);
  TerminalCell out;
  out.glyph = raw.chars[0];
  out.combining = raw.chars[1];
  out.width = raw.width;
  out.bold = raw.bold;
  out.blink = raw.blink;
  out.reverse = raw.reverse;
  out.italic = raw.italic;
  out.underline = raw.underline;
  // Fills one colour's RGB, source and index. The index is written only for indexed colours, so it
  // keeps TerminalCell's -1 for default and RGB colours.
  const auto resolve = [](const session::InterpretedColour& colour, Rgb& rgb, ColourSource& source, int& index) {
    using Kind = session::InterpretedColour::Kind;
    source = colour.kind == Kind::kDefault   ? ColourSource::kDefault
             : colour.kind == Kind::kIndexed ? ColourSource::kIndexed
                                             : ColourSource::kRgb;
    if (colour.kind == Kind::kIndexed) index = colour.index;
    // Indices 0-15 keep the interpreter's own RGB (the VGA palette when it was installed); 16-255
    // are recomputed with the xterm cube and ramp.
    rgb = colour.kind == Kind::kIndexed && colour.index >= 16 ? xterm_256_rgb(colour.index) : rgb_of(colour);
  };
  resolve(raw.fg, out.fg, out.fg_source, out.fg_index);
  resolve(raw.bg, out.bg, out.bg_source, out.bg_index);
  return out;
}

// Walks the columns 1..columns_ and emits each cell's code points, including combining ones, as
// UTF-8. Unwritten cells become spaces, so inner gaps keep their width.
std::string TerminalScreen::row_text(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) {
    const session::InterpretedCell raw = interpreter_.cell(row, column);
    if (raw.chars[0] == static_cast<char32_t>(-1)) continue;  // the right half of a wide glyph
    if (raw.chars[0] == 0) {
      text += ' ';
      continue;
    }
    // chars is zero-terminated unless full, so the loop stops at the first 0 or at the array's
    // end.
    for (std::size_t i = 0; i < raw.chars.size() && raw.chars[i] != 0; ++i) console::append_utf8(text, raw.chars[i]);
  }
  // On an all-blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
  // string is erased and "" is returned.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Matches only within one row; text that wraps over a row end is not found.
bool TerminalScreen::contains(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    if (row_text(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// replies_ holds answers already ordered with the interpreter's, so it goes first and the
// interpreter's newer ones follow; both are emptied.
std::string TerminalScreen::take_replies() {
  std::string out;
  out.swap(replies_);
  return out + interpreter_.take_replies();
}

ScratchDirectory::ScratchDirectory(const std::string& name) {
  // mkdtemp rewrites the XXXXXX in place inside pattern's buffer and creates the directory with
  // owner-only access.
  std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error(system_error("mkdtemp " + pattern, errno));
  path_ = pattern;
  // Widened to rwxr-xr-x so any user may enter and read it, as the class promises.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                          std::filesystem::perms::others_exec);
}

ScratchDirectory::~ScratchDirectory() {
  // Errors are collected in an error_code rather than thrown, so the destructor never throws.
  std::error_code ignored;
  // A test may have left something without write permission inside.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

// Runs script::run headless with the keys as a terminal would send them and keeps the console at
// every key wait. Each kept screen is copied out.
std::vector<console::Console> headless_waits(const std::string& keys) {
  headless::RunSettings settings;
  settings.keys.assign(keys.begin(), keys.end());
  settings.key_form = headless::KeyForm::kAsTyped;
  settings.keep_wait = headless::every_wait;
  std::vector<console::Console> waits;
  for (const headless::WaitScreen& kept : headless::run_headless(script::run, settings).kept_waits) waits.push_back(kept.screen);
  return waits;
}

::testing::AssertionResult reach_notice(PtySession& session) {
  constexpr int kWaitMs = 10'000;
  // The end of a synchronized frame (CSI ? 2026 l) anywhere in the output from offset 0 marks that
  // the first frame is complete before the key is sent.
  if (!session.wait_for_output("\x1b[?2026l", 0, kWaitMs)) return ::testing::AssertionFailure() << "no first frame";
  if (!session.send("a")) return ::testing::AssertionFailure() << "key not sent";
  if (!session.wait_for_text("PLEASE READ", kWaitMs)) return ::testing::AssertionFailure() << "no notice screen";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult reach_menu(PtySession& session) {
  constexpr int kWaitMs = 10'000;
  // Stops at the first failed step and returns that step's own message.
  if (const ::testing::AssertionResult notice = reach_notice(session); !notice) return notice;
  if (!session.send("b")) return ::testing::AssertionFailure() << "key not sent";
  if (!session.wait_for_text("WOULD YOU LIKE TO SEE THE INTRODUCTION (Y/N)", kWaitMs)) {
    return ::testing::AssertionFailure() << "no menu";
  }
  return ::testing::AssertionSuccess();
}

// The file's first field is the syscall number while the process is blocked. When the process is
// running it starts with text, so extraction fails and -1 is returned; a missing file fails the
// same way.
long current_system_call(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  if (!(syscall >> number)) return -1;
  return number;
}

// Nothing is read from the master here, so the redraws each resize triggers fill the terminal's
// buffer until the program blocks in write.
bool stall_in_write(PtySession& session, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (int i = 0; current_system_call(session.pid()) != SYS_write; ++i) {
    if (Clock::now() >= deadline) return false;
    // Even steps ask for 30x100 and odd steps for 25x80, so every call really changes the size and
    // raises SIGWINCH.
    session.resize(i % 2 == 0 ? 30 : 25, i % 2 == 0 ? 100 : 80);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::map<std::string, std::string> default_environment() {
  std::map<std::string, std::string> env;
  // Only these three are copied from the test process; everything else is fixed below, so runs do
  // not depend on the caller's locale or terminal.
  for (const char* name : {"PATH", "HOME", "TMPDIR"}) {
    if (const char* value = std::getenv(name)) env[name] = value;
  }
  if (env.find("PATH") == env.end()) env["PATH"] = "/usr/local/bin:/usr/bin:/bin";
  env["TERM"] = "xterm-256color";
  env["COLORTERM"] = "truecolor";
  env["LANG"] = "C.UTF-8";
  return env;
}

std::string to_string(const ExitStatus& status) {
  if (status.exited) return "exit " + std::to_string(status.code);
  // A status that neither exited nor carries a signal, such as the defaults from try_reap, prints
  // as "unknown".
  if (status.signal != 0) return "signal " + std::to_string(status.signal);
  return "unknown";
}

PtySession::PtySession(LaunchOptions options)
    : options_(std::move(options)), screen_(options_.rows, options_.columns, options_.vga_palette) {
  // Set before the fork so the emulator can answer the very first OSC 11 query.
  screen_.set_background_reply(options_.background_reply);

  // Everything the child needs is made before the fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> arg_strings{options_.program};
  arg_strings.insert(arg_strings.end(), options_.args.begin(), options_.args.end());
  std::vector<char*> argv;
  // The char pointers point into arg_strings and env_strings, which are not changed afterwards, so
  // argv and envp stay valid through fork and execve.
  for (std::string& s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : options_.env) env_strings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // Null means the child stays in the test's current directory.
  const char* working_dir = options_.working_dir.empty() ? nullptr : options_.working_dir.c_str();

  // The child reports a failed chdir or exec through this pipe; it closes
  // by itself on a successful exec.
  int report[2];
  // O_CLOEXEC makes a successful execve close the child's write end, so the parent's read sees
  // end-of-file instead of an error code.
  if (pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error(system_error("pipe2", errno));

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options_.rows);
  size.ws_col = static_cast<unsigned short>(options_.columns);
  // forkpty makes the slave the child's controlling terminal and its stdin, stdout and stderr,
  // with the window size already set.
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    throw std::runtime_error(system_error("forkpty", error));
  }
  if (pid_ == 0) {
    close(report[0]);
    // Start the program with default signal handling and nothing blocked,
    // whatever the test runner changed.
    for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int error = 0;
    if (working_dir != nullptr && chdir(working_dir) != 0) {
      error = errno;
    } else {
      execve(argv[0], argv.data(), envp.data());
      error = errno;
    }
    [[maybe_unused]] const ssize_t n = write(report[1], &error, sizeof error);
    // 127 is only reached after chdir or execve failed; the parent learns the real errno from the
    // pipe.
    _exit(127);
  }

  // The parent's copy of the write end must be closed, or read would never see end-of-file after a
  // successful exec.
  close(report[1]);
  int child_error = 0;
  ssize_t got;
  do {
    got = read(report[0], &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // A whole int means the child reported a failure. Fewer bytes, normally 0 at end-of-file, means
  // execve succeeded.
  if (got == static_cast<ssize_t>(sizeof child_error)) {
    waitpid(pid_, nullptr, 0);
    close(master_);
    // Reset to -1 so the destructor neither kills nor closes anything for this failed start.
    pid_ = -1;
    master_ = -1;
    throw std::runtime_error(system_error("cannot start " + options_.program + (working_dir ? std::string(" in ") + working_dir : ""),
                                         child_error));
  }
  // Close-on-exec keeps later processes the test starts from inheriting the master.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // Non-blocking lets pump and write_replies drain or fill the master until EAGAIN without
  // hanging.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  // Skipped when wait_exit already reaped the child; after reaping, the pid may belong to another
  // process.
  if (pid_ > 0 && !exit_status_) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
}

// Collects the emulator's answers and moves them into unsent_, either now or once their delay is
// due, then writes unsent_ as far as the master accepts.
void PtySession::write_replies() {
  std::string replies = screen_.take_replies();
  // Replies are always taken, so with answer_queries off they are discarded rather than left to
  // pile up.
  if (options_.answer_queries && !replies.empty()) {
    if (options_.reply_delay_ms > 0) {
      // Keys already in unsent_ are ahead of these answers, and keys sent before the due time also
      // go first.
      held_replies_.push_back({Clock::now() + std::chrono::milliseconds(options_.reply_delay_ms), std::move(replies)});
    } else {
      unsent_ += replies;
    }
  }
  // Released oldest first and only when due, so delayed answers keep their order.
  while (!held_replies_.empty() && held_replies_.front().due <= Clock::now()) {
    unsent_ += held_replies_.front().bytes;
    held_replies_.pop_front();
  }
  while (!unsent_.empty() && !output_closed_) {
    const ssize_t n = write(master_, unsent_.data(), unsent_.size());
    if (n > 0) {
      unsent_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // full (EAGAIN) or gone (EIO): tried again later
    }
  }
}

// Waits for output (and for room to write when bytes are queued), reads until the master runs dry,
// and then writes replies. The return value reports only whether output came, not whether anything
// was written.
bool PtySession::pump(int timeout_ms) {
  if (output_closed_) return false;
  pollfd fd{master_, POLLIN, 0};
  if (!unsent_.empty()) fd.events |= POLLOUT;
  // Wake up when the next held answer is due.
  if (!held_replies_.empty()) timeout_ms = std::min(timeout_ms, remaining_ms(held_replies_.front().due) + 1);
  const int ready = poll(&fd, 1, timeout_ms);
  // On timeout or poll error there is nothing to read, but held replies may have become due, so
  // they are written anyway.
  if (ready <= 0) {
    write_replies();
    return false;
  }
  bool got = false;
  // A read that fills the 64 KiB buffer is followed by another read, since the loop only stops on
  // EAGAIN, EIO or end-of-file.
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<std::size_t>(n));
      // Fed as each chunk arrives, so the screen and the replies it owes follow output_ exactly.
      screen_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      got = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EIO: the last holder of the terminal has closed it. (n == 0 is not
    // expected from a master; treat it the same.)
    if (n == 0 || (n < 0 && errno != EAGAIN)) output_closed_ = true;
    break;
  }
  write_replies();
  return got;
}

// Queues the bytes behind anything not yet written, then alternates writing with short pumps. The
// program's output is read meanwhile, so a program blocked writing its output can get back to
// reading its input.
bool PtySession::send(std::string_view bytes, int timeout_ms) {
  unsent_.append(bytes);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    write_replies();
    if (unsent_.empty()) return true;
    if (output_closed_ || remaining_ms(deadline) == 0) return false;
    // Slices of at most 20 ms let a new write attempt follow soon after the program frees room.
    pump(std::min(remaining_ms(deadline), 20));
  }
}

bool PtySession::wait_for_replies(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    write_replies();
    // Done only when no answer is held back and nothing is left unsent.
    if (held_replies_.empty() && unsent_.empty()) return true;
    const int left = remaining_ms(deadline);
    if (output_closed_ || left == 0) return false;
    // pump returns early on output, and its timeout is capped by the next due reply, so the loop
    // writes each reply when it falls due.
    pump(left);
  }
}

bool PtySession::wait_until(const std::function<bool(const TerminalScreen&)>& ready, int timeout_ms) {
  // The condition is asked again at least this often, output or not: it may
  // hang on more than the screen.
  constexpr int kPollMs = 20;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Checked before any reading, so a condition that already holds succeeds even with timeout 0.
    if (ready(screen_)) return true;
    if (output_closed_) return false;
    const int left = remaining_ms(deadline);
    if (left == 0) return false;
    pump(std::min(left, kPollMs));
  }
}

bool PtySession::wait_for_text(std::string_view text, int timeout_ms) {
  return wait_until([text](const TerminalScreen& s) { return s.contains(text); }, timeout_ms);
}

bool PtySession::wait_for_output(std::string_view bytes, std::size_t from, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // The search starts at from, so a match already in the output before the caller's action does
    // not count.
    if (from <= output_.size() && output_.find(bytes, from) != std::string::npos) return true;
    if (output_closed_) return false;
    const int left = remaining_ms(deadline);
    if (left == 0) return false;
    pump(left);
  }
}

void PtySession::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // On failure it throws before the emulator is changed, so the two sizes never disagree from a
  // failed call.
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) throw std::runtime_error(system_error("TIOCSWINSZ", errno));
  screen_.resize(rows, columns);
}

void PtySession::hang_up() {
  if (master_ >= 0) close(master_);
  // With master_ at -1 the destructor and terminal_modes skip the descriptor, and output_closed_
  // makes pump return false at once.
  master_ = -1;
  output_closed_ = true;
}

void PtySession::signal(int signal_number) {
  // Does nothing once the program has been reaped, because the pid may have been reused.
  if (pid_ > 0 && !exit_status_) kill(pid_, signal_number);
}

std::optional<termios> PtySession::terminal_modes() const {
  termios modes{};
  // Empty after hang_up or when tcgetattr fails.
  if (master_ < 0 || tcgetattr(master_, &modes) != 0) return std::nullopt;
  return modes;
}

// Non-blocking reap: returns false while the child is still running (waitpid returns 0) or on
// error. On success exit_status_ is filled once and later calls to wait_exit return it.
bool PtySession::try_reap() {
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r != pid_) return false;
  ExitStatus s;
  if (WIFEXITED(status)) {
    s.exited = true;
    s.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    s.signal = WTERMSIG(status);
  }
  exit_status_ = s;
  return true;
}

std::optional<ExitStatus> PtySession::wait_exit(int timeout_ms) {
  // An already reaped program is answered from the cache, since a second waitpid on the same pid
  // would fail.
  if (exit_status_) return exit_status_;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  // All output first: the master stays open until the program is gone, so
  // it never gets SIGHUP from us, and nothing it wrote is lost.
  while (!output_closed_) {
    const int left = remaining_ms(deadline);
    if (left == 0) break;
    pump(left);
  }
  if (output_closed_) {
    // Read after EIO but while the master is still open, so the modes the program left behind can
    // still be seen.
    modes_after_exit_ = terminal_modes();
    // The terminal is closed; the process may still be on its way out.
    while (!try_reap()) {
      if (remaining_ms(deadline) == 0) return std::nullopt;
      // Polled every 2 ms until the deadline; a timeout returns none and leaves the program
      // unreaped.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return exit_status_;
  }
  // Something else still holds the terminal (a child the program left
  // behind); the program itself may have ended all the same.
  if (try_reap()) {
    modes_after_exit_ = terminal_modes();
    return exit_status_;
  }
  return std::nullopt;
}

namespace {

// Code points that show nothing: never written, space, or no-break space.
bool blank_glyph(char32_t c) { return c == 0 || c == U' ' || c == 0xA0; }

bool near(Rgb a, Rgb b, int tolerance) {
  // The uint8_t channels are promoted to int, so the subtraction cannot wrap; tolerance 0 asks for
  // an exact match.
  return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.blue - b.blue) <= tolerance;
}

std::string describe_colour(Rgb rgb, ColourSource source, int index) {
  switch (source) {
    case ColourSource::kDefault: return "default (" + to_string(rgb) + ")";
    case ColourSource::kIndexed: return to_string(rgb) + " (index " + std::to_string(index) + ")";
    case ColourSource::kRgb: break;
  }
  return to_string(rgb);
}

std::string describe_glyph(char32_t c) {
  char code[16];
  // At least four hex digits: 'A' gives "U+0041 'A'". Control codes below 0x20 and DEL are shown
  // only as their code.
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  std::string text = code;
  if (c >= 0x20 && c != 0x7F) {
    text += " '";
    console::append_utf8(text, c);
    text += "'";
  }
  return text;
}

}  // namespace

std::vector<ScreenDifference> compare_with_console(const TerminalScreen& screen, const console::Console& console,
                                                   const CompareOptions& options) {
  std::vector<ScreenDifference> differences;
  const int tolerance = options.colour_tolerance;
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      const TerminalCell got = screen.cell(row, column);
      std::string what;
      // Cells beyond the console's kRows x kColumns are border. With options.border off they are
      // skipped entirely.
      if (row > console::kRows || column > console::kColumns) {
        if (!options.border) continue;
        const Rgb border = palette_rgb(console.border_colour());
        // A default background never matches, because the console's border is always an explicit
        // colour.
        if (got.bg_source == ColourSource::kDefault || !near(got.bg, border, tolerance)) {
          what += "border bg " + describe_colour(got.bg, got.bg_source, got.bg_index) + ", want " + to_string(border) + "; ";
        }
        if (!blank_glyph(got.glyph)) what += "border shows " + describe_glyph(got.glyph) + "; ";
      } else {
        const console::Cell want = console.at(row, column);
        const int fg = console::foreground_of(want.attribute);
        const int bg = console::background_of(want.attribute);
        // Foreground equal to background makes any glyph invisible, so such a cell counts as a
        // blank whatever its code.
        const bool want_blank = want.glyph == 0 || want.glyph == ' ' || want.glyph == 255 || fg == bg;
        // fg == fg counts as blank only when both colours are explicit, since a default colour's
        // RGB is not known to match what is shown.
        const bool got_blank = blank_glyph(got.glyph) ||
                               (got.fg_source != ColourSource::kDefault && got.bg_source != ColourSource::kDefault && got.fg == got.bg);
        if (want_blank) {
          if (!got_blank) what += "shows " + describe_glyph(got.glyph) + " for a blank; ";
        } else {
          // The console stores CP437 codes, and the table gives the Unicode code point the
          // terminal should show for each.
          const char32_t glyph = console::kCp437ToUnicode[want.glyph];
          if (got.glyph != glyph) what += "glyph " + describe_glyph(got.glyph) + ", want " + describe_glyph(glyph) + "; ";
          if (got.fg_source == ColourSource::kDefault || !near(got.fg, palette_rgb(fg), tolerance)) {
            what += "fg " + describe_colour(got.fg, got.fg_source, got.fg_index) + ", want " + to_string(palette_rgb(fg)) + "; ";
          }
        }
        // Background is checked for blank and shown cells alike, since it is visible either way.
        if (got.bg_source == ColourSource::kDefault || !near(got.bg, palette_rgb(bg), tolerance)) {
          what += "bg " + describe_colour(got.bg, got.bg_source, got.bg_index) + ", want " + to_string(palette_rgb(bg)) + "; ";
        }
        // A blank looks the same blinking or not, so only shown glyphs must
        // carry the console's blink bit.
        if (options.blink && !want_blank && got.blink != console::blinks(want.attribute)) {
          what += std::string("blink ") + (got.blink ? "on" : "off") + "; ";
        }
        if (got.reverse) what += "reverse video; ";
        // Each console cell maps to one terminal column, so a wide glyph is always a difference.
        if (got.width != 1) what += "width " + std::to_string(got.width) + "; ";
      }
      if (!what.empty()) {
        // Each finding ends in "; ", and the last one is trimmed before the cell is recorded.
        what.resize(what.size() - 2);
        differences.push_back({row, column, std::move(what)});
      }
    }
  }
  if (options.cursor) {
    if (screen.cursor_visible() != console.cursor_visible()) {
      differences.push_back({0, 0, std::string("cursor ") + (screen.cursor_visible() ? "shown" : "hidden")});
    } else if (console.cursor_visible() && !(screen.cursor() == console.cursor())) {
      differences.push_back({0, 0, "cursor at " + std::to_string(screen.cursor().row) + "," +
                                       std::to_string(screen.cursor().column) + ", want " +
                                       std::to_string(console.cursor().row) + "," + std::to_string(console.cursor().column)});
    }
  }
  return differences;
}

::testing::AssertionResult same_picture(const TerminalScreen& a, const TerminalScreen& b) {
  std::ostringstream out;
  int count = 0;
  // Glyph code in hex with colours as RGB or "default"; used only for the first 12 differing
  // cells.
  const auto show = [](const TerminalCell& c) {
    std::ostringstream text;
    text << "U+" << std::hex << static_cast<unsigned>(c.glyph) << std::dec << " "
         << (c.fg_source == ColourSource::kDefault ? "default" : to_string(c.fg)) << "/"
         << (c.bg_source == ColourSource::kDefault ? "default" : to_string(c.bg)) << (c.blink ? " blink" : "");
    return text.str();
  };
  // Colours of the same kind (a default colour is its own) and value.
  const auto same_colour = [](ColourSource source_a, Rgb colour_a, ColourSource source_b, Rgb colour_b) {
    return source_a == source_b && (source_a == ColourSource::kDefault || colour_a == colour_b);
  };
  // Only the overlapping area is compared; a size mismatch is reported once below.
  for (int row = 1; row <= std::min(a.rows(), b.rows()); ++row) {
    for (int column = 1; column <= std::min(a.columns(), b.columns()); ++column) {
      const TerminalCell x = a.cell(row, column), y = b.cell(row, column);
      const bool blank_x = x.glyph == 0 || x.glyph == U' ', blank_y = y.glyph == 0 || y.glyph == U' ';
      // A blank shows no foreground and no blink.
      const bool same = (blank_x ? blank_y : x.glyph == y.glyph && x.blink == y.blink) &&
                        (blank_x || same_colour(x.fg_source, x.fg, y.fg_source, y.fg)) &&
                        same_colour(x.bg_source, x.bg, y.bg_source, y.bg);
      // Every differing cell is counted, but only the first 12 are listed; the failure reports the
      // full count.
      if (!same && ++count <= 12) {
        out << "\n  row " << row << " column " << column << ": " << show(x) << " against " << show(y);
      }
    }
  }
  if (a.rows() != b.rows() || a.columns() != b.columns()) out << "\n  sizes differ";
  if (a.cursor_visible() != b.cursor_visible()) out << "\n  cursor shown " << a.cursor_visible() << " against " << b.cursor_visible();
  if (a.cursor() != b.cursor()) {
    out << "\n  cursor at " << a.cursor().row << "," << a.cursor().column << " against " << b.cursor().row << ","
        << b.cursor().column;
  }
  // Success only when nothing at all was written, including size and cursor lines.
  if (out.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << count << " cells differ:" << out.str();
}

std::string describe(const std::vector<ScreenDifference>& differences, std::size_t limit) {
  std::ostringstream out;
  for (std::size_t i = 0; i < differences.size() && i < limit; ++i) {
    const ScreenDifference& d = differences[i];
    // Row 0 marks a cursor entry, printed without a position.
    if (d.row == 0) {
      out << "  " << d.what << "\n";
    } else {
      out << "  " << d.row << "," << d.column << ": " << d.what << "\n";
    }
  }
  // With 15 differences and limit 12, the last line reads "... and 3 more".
  if (differences.size() > limit) out << "  ... and " << differences.size() - limit << " more\n";
  return out.str();
}

::testing::AssertionResult screen_matches(const TerminalScreen& screen, const console::Console& console,
                                          const CompareOptions& options) {
  const std::vector<ScreenDifference> differences = compare_with_console(screen, console, options);
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences.size() << " differences from the console:\n" << describe(differences);
}

::testing::AssertionResult left_as_picture(const PtySession& session, const console::Console& expected) {
  const TerminalScreen& screen = session.screen();
  std::vector<ScreenDifference> differences =
      compare_with_console(screen, expected, CompareOptions{.blink = false, .cursor = false, .border = false});
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      // Inside the console area the comparison above already applies; outside it every cell must
      // be blank on the default background.
      if (row <= console::kRows && column <= console::kColumns) continue;
      const TerminalCell cell = screen.cell(row, column);
      if (cell.bg_source != ColourSource::kDefault || !blank_glyph(cell.glyph)) {
        differences.push_back({row, column, "outside the screen: " + describe_glyph(cell.glyph) + " on " +
                                                describe_colour(cell.bg, cell.bg_source, cell.bg_index)});
      }
    }
  }
  // The program must leave the cursor shown and at the console's cursor, whatever the console says
  // about its visibility.
  if (!screen.cursor_visible()) differences.push_back({0, 0, "cursor hidden"});
  if (!(screen.cursor() == expected.cursor())) {
    differences.push_back({0, 0, "cursor at " + std::to_string(screen.cursor().row) + "," +
                                     std::to_string(screen.cursor().column) + ", want " +
                                     std::to_string(expected.cursor().row) + "," +
                                     std::to_string(expected.cursor().column)});
  }
  // The pen: what comes next is written in the terminal's own colours.
  constexpr std::string_view kPrompt = "PROMPT";
  // A fresh screen replays every byte the program wrote and then the prompt, so the prompt lands
  // where the program left the cursor and uses the pen it left.
  TerminalScreen replay(screen.rows(), screen.columns());
  replay.feed(session.output());
  replay.feed(kPrompt);
  const console::Position at = expected.cursor();
  // Stops at the right edge, so near the last column only the letters that fit are checked.
  for (int i = 0; i < static_cast<int>(kPrompt.size()) && at.column + i <= replay.columns(); ++i) {
    const TerminalCell cell = replay.cell(at.row, at.column + i);
    // The cell must hold the prompt's letter with default colours and no blink, reverse or bold.
    if (cell.glyph != static_cast<char32_t>(kPrompt[static_cast<std::size_t>(i)]) ||
        cell.fg_source != ColourSource::kDefault || cell.bg_source != ColourSource::kDefault || cell.blink ||
        cell.reverse || cell.bold) {
      differences.push_back({at.row, at.column + i,
                             "text written after the end: " + describe_glyph(cell.glyph) + " in " +
                                 describe_colour(cell.fg, cell.fg_source, cell.fg_index) + " on " +
                                 describe_colour(cell.bg, cell.bg_source, cell.bg_index) +
                                 (cell.blink ? " blinking" : "") + (cell.reverse ? " reversed" : "") +
                                 (cell.bold ? " bold" : "") + ", want it in the terminal's own colours"});
    }
  }
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences.size() << " differences from the picture the program left:\n"
                                       << describe(differences);
}

}  // namespace e2e
