// Hostile use of the built program in a pseudo-terminal: floods of random
// input, resize storms, the terminal going away, signals at every kind of
// wait, no terminal on standard input, and module files that cannot be
// loaded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/module_format.h"
#include "headless/run.h"
#include "terminal/key_decoder.h"
#include "script/script.h"
#include "tests/e2e/pty_harness.h"

namespace e2e {
namespace {

constexpr int kWaitMs = 10'000;
constexpr std::string_view kFrameEnd = "\x1b[?2026l";
constexpr auto kEscapeTimeoutForTests = terminal::kEscapeTimeout;
constexpr std::string_view kMenuQuestion = "WOULD YOU LIKE TO SEE THE INTRODUCTION (Y/N)";
constexpr std::string_view kBackground = "rgb:0000/0000/0000";  // the terminal's answer to OSC 11 ; ?

// The program in a directory of its own, without DREVAV4.DAT.
LaunchOptions program(const ScratchDirectory& directory, std::vector<std::string> args = {"--blink=terminal"}) {
  LaunchOptions options;
  options.program = DREVAKOSH_BINARY;
  options.args = std::move(args);
  options.working_dir = directory.path();
  // A sanitizer build would otherwise set up to 256 MiB of freed memory
  // aside, which would hide what the program itself keeps.
  options.env["ASAN_OPTIONS"] = "quarantine_size_mb=4";
  return options;
}

// The key codes the terminal session makes of bytes typed in one go.
std::vector<std::uint8_t> decode(std::string_view bytes) {
  terminal::KeyDecoder decoder;
  std::vector<std::uint8_t> keys;
  decoder.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), keys);
  decoder.flush(keys);
  return keys;
}

std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The screen of the same script, played headless, at the key wait that
// follows these keys (all typed ahead); nullopt if the script ends first.
std::optional<console::Console> headless_after(const std::vector<std::uint8_t>& keys) {
  headless::RunSettings settings;
  settings.keys = keys;
  settings.key_form = headless::KeyForm::kAsTyped;
  settings.typed_ahead = true;
  const headless::RunResult result = headless::run_headless(script::run, settings);
  // The keys ran out at a wait, with none left over in the queue.
  if (result.ending == headless::Ending::kInputEnded && result.keys_queued.empty()) return result.end_screen;
  return std::nullopt;
}

bool shows(const TerminalScreen& screen, const console::Console& expected) {
  return compare_with_console(screen, expected).empty();
}

// A value of the program's /proc/<pid>/status, in KiB ("VmHWM").
long status_kib(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

std::size_t count_leaving_keys(const std::vector<std::uint8_t>& keys) {
  // y and n, which Caps Lock makes Y and N, leave the menu for good.
  return static_cast<std::size_t>(std::count(keys.begin(), keys.end(), 'y') +
                                  std::count(keys.begin(), keys.end(), 'n'));
}

// Random bytes from a fixed seed, without y and n.
std::string random_bytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (char& b : bytes) {
    do {
      b = static_cast<char>(generator() & 0xFF);
    } while (b == 'y' || b == 'n');
  }
  return bytes;
}

// The default settings of a new pseudo-terminal, as the program found them.
termios fresh_terminal_modes() {
  int master = -1, slave = -1;
  termios modes{};
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    tcgetattr(slave, &modes);
    close(master);
    close(slave);
  }
  return modes;
}

// The parameters of the last SGR sequence (CSI … m) in the output.
std::optional<std::string> last_sgr(const std::string& output) {
  auto parameter_or_intermediate = [](char c) { return c >= 0x20 && c <= 0x3F; };
  for (std::size_t at = output.rfind("\x1b["); at != std::string::npos;
       at = at == 0 ? std::string::npos : output.rfind("\x1b[", at - 1)) {
    std::size_t end = at + 2;
    while (end < output.size() && parameter_or_intermediate(output[end])) ++end;
    if (end < output.size() && output[end] == 'm') return output.substr(at + 2, end - at - 2);
  }
  return std::nullopt;
}

// Whether the later of two sequences in the output is the first one.
bool last_is(const std::string& output, std::string_view wanted, std::string_view other) {
  const std::size_t a = output.rfind(wanted), b = output.rfind(other);
  return a != std::string::npos && (b == std::string::npos || a > b);
}

// The terminal's settings as before the program: echo, line editing,
// signal keys, CR/NL translation and output processing back on.
::testing::AssertionResult settings_restored(const PtySession& session) {
  if (!session.modes_after_exit()) return ::testing::AssertionFailure() << "the settings could not be read";
  const termios& got = *session.modes_after_exit();
  const termios want = fresh_terminal_modes();
  std::string wrong;
  if (got.c_iflag != want.c_iflag) wrong += "input flags; ";
  if (got.c_oflag != want.c_oflag) wrong += "output flags; ";
  if (got.c_lflag != want.c_lflag) wrong += "local flags (echo, canonical, signals); ";
  if (got.c_cflag != want.c_cflag) wrong += "control flags; ";
  if (got.c_cc[VMIN] != want.c_cc[VMIN] || got.c_cc[VTIME] != want.c_cc[VTIME]) wrong += "VMIN/VTIME; ";
  if (wrong.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "settings not restored: " << wrong;
}

// The display as before the program: cursor shown, attributes reset,
// autowrap on, keypad numeric, synchronized output off, the window
// background given back.
::testing::AssertionResult display_restored(const PtySession& session, std::string_view background) {
  const std::string& out = session.output();
  std::string wrong;
  if (!session.screen().cursor_visible()) wrong += "cursor hidden; ";
  const auto sgr = last_sgr(out);
  if (sgr && *sgr != "0" && !sgr->empty()) wrong += "last SGR is " + *sgr + "; ";
  if (!last_is(out, "\x1b[?7h", "\x1b[?7l")) wrong += "autowrap off; ";
  if (out.find("\x1b=") != std::string::npos && !last_is(out, "\x1b>", "\x1b=")) {
    wrong += "keypad in application mode; ";
  }
  if (out.find("\x1b[?2026h") != std::string::npos && !last_is(out, "\x1b[?2026l", "\x1b[?2026h")) {
    wrong += "synchronized output left on; ";
  }
  if (session.screen().default_background() != background) {
    wrong += "window background \"" + session.screen().default_background() + "\"; ";
  }
  if (wrong.empty()) return ::testing::AssertionSuccess();
  // The end of what the program wrote, to tell a restore cut short from
  // one never written.
  const std::size_t tail = std::min<std::size_t>(out.size(), 240);
  return ::testing::AssertionFailure() << "display not restored: " << wrong << "output ends with "
                                       << ::testing::PrintToString(out.substr(out.size() - tail));
}

// Nothing of the program is left: it has been reaped, and its process
// group (it leads its own session) is empty.
bool nothing_left(pid_t pid) { return ::kill(-pid, 0) != 0 && errno == ESRCH; }

TEST(Robustness, RandomMebibyteAtTheMenuIsReadKeyByKeyInBoundedMemory) {
  const std::string flood = random_bytes(1 << 20, 20240601);
  const std::string_view first_half = std::string_view(flood).substr(0, flood.size() / 2);
  const std::string_view second_half = std::string_view(flood).substr(flood.size() / 2);
  // Sequences in the flood could make y or n too (CSI 121 u is y).
  ASSERT_EQ(count_leaving_keys(decode(flood)), 0u);

  ScratchDirectory directory("drevakosh-robust-flood");
  PtySession session(program(directory));
  ASSERT_TRUE(reach_menu(session));
  ASSERT_TRUE(session.send(first_half, 60'000));
  const long peak_after_first_half = status_kib(session.pid(), "VmHWM");
  ASSERT_TRUE(session.send(second_half, 60'000));
  // Where the flood leaves the program depends on how its bytes were split
  // into reads (an escape sequence cut by a pause reads differently), so
  // the check is that it still answers every key by the rules: from the
  // menu, the colour test or the distribution notice, two Qs lead to the
  // menu and T then shows the first colour page.
  std::this_thread::sleep_for(kEscapeTimeoutForTests * 3);
  ASSERT_TRUE(session.send("qqt"));
  const std::string first_page = std::string(29, ' ') + "COLORED CODE = 2";
  EXPECT_TRUE(session.wait_until([&](const TerminalScreen& s) { return s.row_text(15) == first_page; }, 60'000))
      << session.screen().row_text(15);
  // The second half must not need more memory than the first: nothing is
  // kept per byte or per key.
  const long peak_at_end = status_kib(session.pid(), "VmHWM");
  EXPECT_LE(peak_at_end - peak_after_first_half, 1024)
      << "peak KiB after half the input " << peak_after_first_half << ", at the end " << peak_at_end;
  EXPECT_FALSE(session.wait_exit(0).has_value()) << "the program ended";
}

// A lone Esc is a key once no byte has followed it for the escape timeout
// (a tenth of a second): not sooner, or the start of a sequence split by a
// slow link would be read as keys, and not much later, or Esc feels dead.
// Timed by the wall clock, not by the program's own constant.
TEST(Robustness, ALoneEscIsAKeyAfterATenthOfASecond) {
  ScratchDirectory directory("drevakosh-robust-esc");
  PtySession session(program(directory));
  ASSERT_TRUE(reach_notice(session));
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(session.send("\x1b"));
  ASSERT_TRUE(session.wait_for_text("WOULD YOU LIKE TO SEE THE INTRODUCTION (Y/N)", 10'000));
  const auto taken = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  EXPECT_GE(taken.count(), 95) << "Esc taken before the escape timeout";
  EXPECT_LT(taken.count(), 900) << "Esc taken long after the escape timeout";
}

TEST(Robustness, PasteOf64KiBAtTheMenuIsTypedKeyByKey) {
  // Lines of text as a paste brings them, between bracketed-paste markers:
  // letters (no y or n), digits, punctuation, tabs, Enter and a few
  // characters outside ASCII.
  std::mt19937 generator(64);
  const std::string_view alphabet = "abcdefghijklmopqrstuvwxzABCDEFGHIJKLMOPQRSTUVWXZ0123456789 .,;:!?'-()\t";
  const std::string_view extras[] = {"\xc3\x9f", "\xe2\x96\x91", "\xc3\xa9", "\r"};
  std::string paste = "\x1b[200~";
  while (paste.size() < 64 * 1024) {
    if (generator() % 16 == 0) {
      paste += extras[generator() % std::size(extras)];
    } else {
      paste += alphabet[generator() % alphabet.size()];
    }
  }
  paste += "\x1b[201~";
  const std::vector<std::uint8_t> paste_keys = decode(paste);
  ASSERT_EQ(count_leaving_keys(paste_keys), 0u);
  const std::optional<console::Console> expected = headless_after(decode("ab") + paste_keys);
  ASSERT_TRUE(expected.has_value());

  ScratchDirectory directory("drevakosh-robust-paste");
  PtySession session(program(directory));
  ASSERT_TRUE(reach_menu(session));
  ASSERT_TRUE(session.send(paste, 30'000));
  EXPECT_TRUE(session.wait_until([&](const TerminalScreen& s) { return shows(s, *expected); }, kWaitMs))
      << describe(compare_with_console(session.screen(), *expected));
  EXPECT_FALSE(session.wait_exit(0).has_value()) << "the program ended";
}

TEST(Robustness, ResizeStormsWhileScreensAreDrawnEndOnTheRightPicture) {
  ScratchDirectory directory("drevakosh-robust-storm");
  PtySession session(program(directory));
  ASSERT_TRUE(reach_menu(session));
  // Too small: the program says so instead of drawing.
  session.resize(5, 20);
  ASSERT_TRUE(session.wait_for_text("Terminal size 20 x 5", kWaitMs)) << session.screen().row_text(3);

  // Into the colour test, then hundreds of resizes, to 20 x 5 and back,
  // with keys in between that step the colour pages.
  std::string keys = "ab";
  session.resize(25, 80);
  ASSERT_TRUE(session.send("t"));
  keys += "t";
  // Between the resizes the output is read for a moment, so that the
  // program is drawing when the next one comes.
  for (int i = 0; i < 300; ++i) {
    session.resize(5, 20);
    session.pump(1);
    session.resize(25, 80);
    session.pump(1);
    if (i % 30 == 0) {
      ASSERT_TRUE(session.send("x"));
      keys += "x";
    }
  }
  // The last size leaves room around the screen for the border colour.
  session.resize(27, 84);
  const std::optional<console::Console> expected = headless_after(decode(keys));
  ASSERT_TRUE(expected.has_value());
  EXPECT_TRUE(session.wait_until([&](const TerminalScreen& s) { return shows(s, *expected); }, kWaitMs))
      << describe(compare_with_console(session.screen(), *expected));
  EXPECT_TRUE(session.screen().contains("COLORED CODE = 12"));
  EXPECT_FALSE(session.wait_exit(0).has_value()) << "the program ended";
}

// How the terminal goes away.
enum class Loss {
  kHangUpSignal,    // SIGHUP from outside; the terminal stays
  kTerminalClosed,  // the master closed: the kernel hangs the terminal up
};

TEST(Robustness, TerminalLossAtAWaitOrWhileDrawingEndsTheProgram) {
  struct Case {
    const char* name;
    Loss loss;
    bool while_drawing;  // blocked writing a frame the terminal does not take
  };
  const Case cases[] = {
      {"SIGHUP at a wait", Loss::kHangUpSignal, false},
      {"SIGHUP while drawing", Loss::kHangUpSignal, true},
      {"closed at a wait", Loss::kTerminalClosed, false},
      {"closed while drawing", Loss::kTerminalClosed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory("drevakosh-robust-loss");
    PtySession session(program(directory));
    ASSERT_TRUE(reach_menu(session));
    if (c.while_drawing) {
      ASSERT_TRUE(stall_in_write(session, kWaitMs)) << "the program is not drawing";
    }
    const pid_t pid = session.pid();
    if (c.loss == Loss::kHangUpSignal) {
      session.signal(SIGHUP);
    } else {
      session.hang_up();
    }
    const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << "still running";
    // The signal's own end, once the terminal is put back.
    EXPECT_EQ(to_string(*status), "signal 1");
    EXPECT_TRUE(nothing_left(pid));
    if (c.loss == Loss::kHangUpSignal) {
      EXPECT_TRUE(settings_restored(session));
      if (!c.while_drawing) {
        EXPECT_TRUE(display_restored(session, kBackground));
      }
    }
  }
}

TEST(Robustness, TerminalInputEndingWithoutAHangUpSignalEndsTheProgram) {
  // The terminal is not the program's controlling terminal here (a new
  // session), so closing it sends no SIGHUP: the program sees its input end.
  ScratchDirectory directory("drevakosh-robust-eof");
  LaunchOptions options = program(directory);
  options.args.insert(options.args.begin(), {"--ignore-signal=HUP", "/usr/bin/setsid", "--wait", options.program});
  options.program = "/usr/bin/env";
  PtySession session(options);
  ASSERT_TRUE(reach_menu(session));
  session.hang_up();
  const std::optional<ExitStatus> status = session.wait_exit(1000);
  ASSERT_TRUE(status.has_value()) << "still running a second after its input ended";
  EXPECT_EQ(to_string(*status), "exit 0");
}

TEST(Robustness, NoTerminalOnStandardInputEndsAtOnceAndLeavesTheTerminalAlone) {
  ScratchDirectory directory("drevakosh-robust-no-input");
  LaunchOptions options = program(directory);
  options.args = {"-c", "exec \"$0\" </dev/null", DREVAKOSH_BINARY};
  options.program = "/bin/sh";
  PtySession session(options);
  const std::optional<ExitStatus> status = session.wait_exit(1000);
  ASSERT_TRUE(status.has_value()) << "still running a second later";
  EXPECT_TRUE(status->exited);
  EXPECT_NE(status->code, 0) << "a refusal to run is a failure";
  EXPECT_TRUE(session.screen().contains("needs a terminal")) << session.screen().row_text(1);
  EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << "the program sent control sequences";
  ASSERT_TRUE(session.modes_after_exit().has_value());
  EXPECT_EQ(session.modes_after_exit()->c_lflag, fresh_terminal_modes().c_lflag);
}

// The kinds of wait a signal can find the program in.
enum class WaitKind {
  kStartUpReplies,  // for the terminal's answers to its queries
  kBlinkingKey,     // for a key, with blinking text drawn by itself
  kPlainKey,        // for a key, nothing on the screen blinks
  kEscapeTimeout,   // for the rest of an escape sequence
  kTooSmall,        // for the terminal to grow
  kStuckOutput,     // not a wait: blocked drawing on a terminal that takes
                    // no more output and never will
};

// Waits for the program to end without reading its output; true once it
// has (it is then a zombie until wait_exit reaps it).
bool ends_unread(pid_t pid, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t name_end = line.rfind(')');
    if (name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

TEST(Robustness, EndingSignalsAtEveryKindOfWaitRestoreTheTerminal) {
  // SIGQUIT's default action dumps core; no core files from these runs.
  const rlimit no_core{0, 0};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
  struct Kind {
    const char* name;
    WaitKind kind;
  };
  const Kind kinds[] = {
      {"start-up replies", WaitKind::kStartUpReplies},
      {"key with blinking text", WaitKind::kBlinkingKey},
      {"key", WaitKind::kPlainKey},
      {"escape timeout", WaitKind::kEscapeTimeout},
      {"terminal too small", WaitKind::kTooSmall},
      {"a terminal that takes nothing", WaitKind::kStuckOutput},
  };
  for (const int signal_number : {SIGTERM, SIGINT, SIGQUIT}) {
    for (const Kind& k : kinds) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) + " waiting for " + k.name);
      ScratchDirectory directory("drevakosh-robust-signal");
      LaunchOptions options = program(directory, {});  // blinking drawn by the program
      std::string_view background = kBackground;
      if (k.kind == WaitKind::kStartUpReplies) {
        options.answer_queries = false;  // a terminal that never answers
        options.background_reply.reset();
        background = "";
      }
      PtySession session(options);
      switch (k.kind) {
        case WaitKind::kStartUpReplies:
          ASSERT_TRUE(session.wait_for_output("\x1b[c", 0, kWaitMs)) << "no device attributes query";
          break;
        case WaitKind::kBlinkingKey:
          // The title screen's wait: its disk prompt blinks.
          ASSERT_TRUE(session.wait_for_output(kFrameEnd, 0, kWaitMs));
          break;
        case WaitKind::kPlainKey:
          // The first colour page: code 2, green, not blinking.
          ASSERT_TRUE(reach_menu(session));
          ASSERT_TRUE(session.send("t"));
          ASSERT_TRUE(session.wait_for_text("COLORED CODE = 2", kWaitMs));
          break;
        case WaitKind::kEscapeTimeout:
          ASSERT_TRUE(reach_menu(session));
          ASSERT_TRUE(session.send("\x1b[1;"));
          break;
        case WaitKind::kTooSmall:
          ASSERT_TRUE(reach_menu(session));
          session.resize(5, 20);
          ASSERT_TRUE(session.wait_for_text("Terminal size 20 x 5", kWaitMs));
          break;
        case WaitKind::kStuckOutput:
          ASSERT_TRUE(reach_menu(session));
          ASSERT_TRUE(stall_in_write(session, kWaitMs)) << "the program is not drawing";
          break;
      }
      const pid_t pid = session.pid();
      session.signal(signal_number);
      if (k.kind == WaitKind::kStuckOutput) {
        EXPECT_TRUE(ends_unread(pid, kWaitMs)) << "still blocked on the terminal";
      }
      const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
      ASSERT_TRUE(status.has_value()) << "still running";
      EXPECT_EQ(to_string(*status), "signal " + std::to_string(signal_number));
      EXPECT_TRUE(nothing_left(pid));
      EXPECT_TRUE(settings_restored(session));
      // The terminal that took nothing gets what fits of the way back.
      if (k.kind != WaitKind::kStuckOutput) {
        EXPECT_TRUE(display_restored(session, background));
      }
    }
  }
}

// Writes a module header declaring these sizes, and nothing after it.
void write_header_only(const std::filesystem::path& path, std::uint32_t code_size, std::uint32_t data_size) {
  const auto header = console::encode_header(console::make_module_header(code_size, data_size));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header.data()), header.size());
}

TEST(Robustness, UnusableModuleFilesAreReportedWithTheirCodes) {
  struct Case {
    const char* name;
    int code;
    void (*make)(const std::filesystem::path& module);
  };
  const Case cases[] = {
      {"a directory", 75, [](const std::filesystem::path& m) { std::filesystem::create_directory(m); }},
      {"a FIFO", 75, [](const std::filesystem::path& m) { ASSERT_EQ(mkfifo(m.c_str(), 0644), 0); }},
      {"a symbolic link loop", 76,
       [](const std::filesystem::path& m) {
         std::filesystem::create_symlink("LOOP.DAT", m);
         std::filesystem::create_symlink(m.filename(), m.parent_path() / "LOOP.DAT");
       }},
      {"declaring 4 GiB of code and of data", 245,
       [](const std::filesystem::path& m) { write_header_only(m, 0xFFFFFFFF, 0xFFFFFFFF); }},
      {"unreadable", 75,
       [](const std::filesystem::path& m) {
         write_header_only(m, 0, 0);
         std::filesystem::permissions(m, std::filesystem::perms::none);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory("drevakosh-robust-module");
    LaunchOptions options = program(directory);
    const std::filesystem::path dir = options.working_dir;
    ASSERT_NO_FATAL_FAILURE(c.make(dir / "DREVAV4.DAT"));
    if (std::string_view(c.name) == "unreadable" && geteuid() == 0) {
      // Permissions do not stop root: the program runs as nobody, from a
      // copy that nobody may run.
      std::filesystem::copy_file(DREVAKOSH_BINARY, dir / "drevakosh");
      options.args.insert(options.args.begin(),
                          {"--reuid=65534", "--regid=65534", "--clear-groups", "--", (dir / "drevakosh").string()});
      options.program = "/usr/bin/setpriv";
    }
    PtySession session(options);
    ASSERT_TRUE(reach_menu(session));
    ASSERT_TRUE(session.send("n"));
    const std::optional<ExitStatus> status = session.wait_exit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(to_string(*status), "exit 0");
    EXPECT_EQ(session.screen().row_text(15), "Error " + std::to_string(c.code) + " at pgm-ctr: 10566");
    EXPECT_TRUE(settings_restored(session));
    EXPECT_TRUE(display_restored(session, kBackground));
  }
}

}  // namespace
}  // namespace e2e
