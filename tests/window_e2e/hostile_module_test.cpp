// The hand-over against modules that misbehave (HOSTILE.DAT, its mode in
// hostile.mode): whatever a module writes and however it ends, the window
// lives, ends when it should and leaves no process behind.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/window_e2e/x_harness.h"
#include "xvfb/x_server.h"

namespace window_e2e {
namespace {

using namespace std::chrono_literals;

const std::string kToHandOver = "<enter><enter>N";

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether a process has ended (gone, or a zombie nobody has reaped yet),
// waiting up to `timeout` for it.
bool process_ends(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t name_end = line.rfind(')');
    if (name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'Z') return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

class HostileModuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<XServer>(1280, 1024); }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    directory_ = make_temporary_directory();
    std::filesystem::copy_file(build_dir() + "/tests/HOSTILE.DAT", directory_ + "/DREVAV4.DAT");
  }
  void TearDown() override {
    // Nothing the module started may outlive a test, whatever it showed.
    for (pid_t pid : pids_) {
      if (!process_ends(pid, 0ms)) kill(pid, SIGKILL);
    }
    std::filesystem::remove_all(directory_);
  }

  std::unique_ptr<WindowProgram> start(const std::string& mode, std::vector<std::string> args = {},
                                       WindowProgram::Seen seen = WindowProgram::Seen::kRequired) {
    std::ofstream(directory_ + "/hostile.mode") << mode << "\n";
    args.insert(args.begin(), {"--scale", "1", "--keys", kToHandOver});
    return std::make_unique<WindowProgram>(*server_, args, directory_, std::vector<std::string>{}, seen);
  }
  // Waits until the module has logged a line starting with `prefix` (a
  // minute: 4 MB go through the terminal interpreter first).
  std::string log_line(const std::string& prefix) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::istringstream log(read_file(directory_ + "/hostile.log"));
      for (std::string line; std::getline(log, line);) {
        if (line.starts_with(prefix)) return line;
      }
      std::this_thread::sleep_for(20ms);
    }
    return "(no line '" + prefix + "' in the module's log: " + read_file(directory_ + "/hostile.log") + ")";
  }
  // The module's processes, as it logged them ("pids MODULE CHILD").
  std::vector<pid_t> module_pids() {
    std::istringstream line(log_line("pids"));
    std::string word;
    line >> word;
    std::vector<pid_t> pids;
    for (pid_t pid = 0; line >> pid;) pids.push_back(pid);
    pids_.insert(pids_.end(), pids.begin(), pids.end());
    return pids;
  }
  // Copies the window's screen until the clipboard holds `text`.
  static bool shows_text(WindowProgram& program, const std::string& text,
                         std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!program.keys({"ctrl+shift+c"})) return false;
      const std::optional<std::string> copied = program.clipboard();
      if (copied && copied->find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  static std::unique_ptr<XServer> server_;
  std::string directory_;
  std::vector<pid_t> pids_;
};

std::unique_ptr<XServer> HostileModuleTest::server_;

TEST_F(HostileModuleTest, LongSequencesAndFloodsLeaveTheWindowWorking) {
  // 17 parameters overran libvterm's table; 4 MB in one piece its stack.
  for (const std::string mode : {"sgr17", "flood"}) {
    SCOPED_TRACE(mode);
    auto program = start(mode, {"--exit-on-end"});
    ASSERT_EQ(log_line("written"), "written");
    const std::string marker = mode == "sgr17" ? "SURVIVED SGR17" : "SURVIVED FLOOD";
    EXPECT_TRUE(shows_text(*program, marker, 90s)) << program->error_output();
    ASSERT_TRUE(program->running()) << "status " << program->wait_exit(0ms).value_or(-1);
    ASSERT_TRUE(program->keys({"x"}));
    EXPECT_EQ(program->wait_exit(10s), 4) << program->error_output();
  }
}

// Every output that ever broke the module's screen (the fuzzer's crashes
// and hangs, kept as its regression inputs, each after one byte of the
// fuzzer's own): the window lives through it, shows what came after, and
// ends with the module.
TEST_F(HostileModuleTest, OutputThatBrokeTheInterpreterLeavesTheWindowWorking) {
  const std::filesystem::path folder = std::filesystem::path(DREVAKOSH_SOURCE_DIR) / "fuzz/regressions/module_output";
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    ++inputs;
    const std::string input = read_file(entry.path().string());
    std::ofstream(directory_ + "/hostile.bytes", std::ios::binary) << input.substr(std::min<std::size_t>(1, input.size()));
    std::filesystem::remove(directory_ + "/hostile.log");
    auto program = start("bytes", {"--exit-on-end"});
    ASSERT_EQ(log_line("written"), "written");
    EXPECT_TRUE(shows_text(*program, "SURVIVED BYTES", 30s)) << program->error_output();
    ASSERT_TRUE(program->running()) << "status " << program->wait_exit(0ms).value_or(-1);
    ASSERT_TRUE(program->keys({"x"}));
    EXPECT_EQ(program->wait_exit(10s), 4) << program->error_output();
  }
  EXPECT_GT(inputs, 0) << "no regression inputs in " << folder;
}

TEST_F(HostileModuleTest, AModuleDeafToTheHangUpWithItsTerminalClosedEndsWithTheWindow) {
  // Closed by the window manager, or asked to end with SIGTERM: either
  // way the window ends soon, and the module and its child with it.
  for (const bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "SIGTERM" : "closed");
    auto program = start("deaf");
    const std::vector<pid_t> pids = module_pids();
    ASSERT_EQ(pids.size(), 2u);
    // Its terminal is closed, but it has not ended: the window goes on
    // showing its screen and answering.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(shows_text(*program, "DEAF MODULE"));
    if (by_signal) {
      kill(program->pid(), SIGTERM);
    } else {
      program->close();
    }
    EXPECT_TRUE(program->wait_exit(5s).has_value()) << "the window did not end";
    for (pid_t pid : pids) EXPECT_TRUE(process_ends(pid, 3s)) << "process " << pid << " is still running";
  }
}

TEST_F(HostileModuleTest, ALostDisplayConnectionTakesTheModuleAlong) {
  auto program = start("deaf");
  const std::vector<pid_t> pids = module_pids();
  ASSERT_EQ(pids.size(), 2u);
  // The X server drops the window's connection, as when the display goes.
  ASSERT_EQ(run({"/usr/bin/xkill", "-id", std::to_string(program->window())}, server_->environment()), 0);
  EXPECT_TRUE(program->wait_exit(5s).has_value()) << "the window did not end";
  for (pid_t pid : pids) EXPECT_TRUE(process_ends(pid, 3s)) << "process " << pid << " is still running";
}

TEST_F(HostileModuleTest, AWindowKilledOutrightTakesTheModuleAlong) {
  auto program = start("deaf");
  const std::vector<pid_t> pids = module_pids();
  ASSERT_EQ(pids.size(), 2u);
  kill(program->pid(), SIGKILL);
  EXPECT_EQ(program->wait_exit(5s), 128 + SIGKILL);
  // The module dies with its parent. (What it started and keeps out of the
  // hang-up cannot be reached once the window is gone: TearDown ends it.)
  EXPECT_TRUE(process_ends(pids[0], 3s)) << "the module is still running";
}

TEST_F(HostileModuleTest, TheModulesEndEndsTheHandOverAndItsChildIsEnded) {
  // With --exit-on-end the window closes right away, with the module's
  // status, though a child of the module still holds the terminal.
  {
    // The keys listed go straight to the hand-over, and the module ends at
    // once: the window may be gone before it is seen.
    auto program = start("leaves-child", {"--exit-on-end"}, WindowProgram::Seen::kUnlessEndedFirst);
    const std::vector<pid_t> pids = module_pids();
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_EQ(program->wait_exit(3s), 5) << program->error_output();
    EXPECT_TRUE(process_ends(pids[1], 2s)) << "the module's child is still running";
  }
  // Without, the module's last screen stays until a key; the child is
  // ended all the same.
  {
    auto program = start("leaves-child");
    const std::vector<pid_t> pids = module_pids();
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_TRUE(shows_text(*program, "LEFT A CHILD"));
    EXPECT_TRUE(process_ends(pids[1], 3s)) << "the module's child is still running";
    EXPECT_TRUE(program->running()) << "the window closed before a key";
    ASSERT_TRUE(program->keys({"space"}));
    EXPECT_EQ(program->wait_exit(5s), 5) << program->error_output();
  }
}

}  // namespace
}  // namespace window_e2e
