#include "host/module_loader.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/errors.h"
#include "console/module_format.h"
#include "console/program_control.h"
#include "host/hand_over.h"

namespace host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Set in the environment of the forked child that hands over to this test
// binary packed as a module: the file where the started module writes what
// it received.
constexpr const char* kProbeReport = "DREVAKOSH_TEST_PROBE_REPORT";
constexpr int kProbeExitStatus = 42;

int count_open_descriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

// When this binary is started by a hand-over from the test below, it plays
// the module: it takes the state and the data, writes them with what it
// saw of its own start into the report file, and ends at once.
const bool probe_ran = [] {
  const char* report = std::getenv(kProbeReport);
  if (report == nullptr) return false;
  const bool state_descriptor_open = fcntl(kHandOverDescriptor, F_GETFD) >= 0;
  struct sigaction pipe_action {};
  sigaction(SIGPIPE, nullptr, &pipe_action);
  const bool pipe_signal_default = pipe_action.sa_handler == SIG_DFL;
  const auto state = receive_hand_over();
  const auto data = receive_module_data();
  // Neither the module file nor any memory file (the code, or one of the
  // running program's) came along; both hand-over descriptors are closed.
  int leftover = 0;
  if (DIR* fds = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(fds)) {
      char target[4096] = {};
      const std::string link = std::string("/proc/self/fd/") + entry->d_name;
      if (entry->d_name[0] == '.' || readlink(link.c_str(), target, sizeof target - 1) < 0) continue;
      const std::string_view t(target);
      if (t.starts_with("/memfd:") || t.ends_with("/DREVAV4.DAT")) ++leftover;
    }
    closedir(fds);
  }
  std::ofstream out(report, std::ios::binary);
  const Bytes encoded = state ? encode_hand_over(*state) : Bytes{};
  out << (state_descriptor_open ? 1 : 0) << ' ' << (pipe_signal_default ? 1 : 0) << ' ' << leftover << ' ' << encoded.size() << ' '
      << (data ? data->size() : 0) << '\n';
  out.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
  if (data) out.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
  out.close();
  std::_Exit(kProbeExitStatus);
}();

class FakeTerminal : public HandOverSource {
 public:
  HandOverRecord prepare_hand_over() override {
    ++calls;
    return part;
  }
  HandOverRecord part;
  int calls = 0;
};

class ModuleLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/module-loader-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    const int fd = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Out of the way of the numbers a hand-over uses.
    dir_fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 100);
    close(fd);
    ASSERT_GE(dir_fd_, 0);
  }
  void TearDown() override {
    close(dir_fd_);
    std::filesystem::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  void write_file(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  static Bytes module_bytes(const console::ModuleHeader& header, const Bytes& code, const Bytes& data) {
    const auto h = console::encode_header(header);
    Bytes bytes(h.begin(), h.end());
    bytes.insert(bytes.end(), code.begin(), code.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
  }

  ExecLoader::Options options() const {
    ExecLoader::Options o;
    o.directory = dir_fd_;
    return o;
  }

  // The code the hand-over raised, with the open descriptors checked to be
  // the same before and after. 0 if it came back without raising.
  int hand_over_code(const std::string& name, ExecLoader::Options o) {
    ExecLoader loader(terminal_, o);
    const int before = count_open_descriptors();
    int code = 0;
    try {
      loader.hand_over(name, state());
    } catch (const console::RuntimeError& error) {
      code = error.code();
    }
    EXPECT_EQ(count_open_descriptors(), before) << name << ": a descriptor was left open";
    return code;
  }
  int hand_over_code(const std::string& name) { return hand_over_code(name, options()); }

  console::HandOverState state() const { return {console_, flags_, keys_}; }

  std::string dir_;
  int dir_fd_ = -1;
  FakeTerminal terminal_;
  console::Console console_;
  console::KeyboardFlags flags_{};
  std::deque<std::uint8_t> keys_;
};

TEST(FileErrorCode, EveryConditionOfTheTable) {
  struct Case {
    int error_number;
    int code;
  };
  const Case cases[] = {
      {ENOENT, 53},      {ENOTDIR, 76},   {ELOOP, 76},     {ENAMETOOLONG, 76}, {EACCES, 75},  {EPERM, 75},
      {EISDIR, 75},      {EINVAL, 75},    {ENOSYS, 75},    {EOVERFLOW, 75},    {EMFILE, 67},  {ENFILE, 67},
      {ENOMEM, 7},       {EROFS, 70},     {ETXTBSY, 70},   {EBUSY, 70},        {EAGAIN, 70},  {EDEADLK, 70},
      {ENOLCK, 70},      {ENOMEDIUM, 71}, {ETIMEDOUT, 71}, {EIO, 72},          {EBADMSG, 72}, {EUCLEAN, 72},
      {ESPIPE, 72},      {EMEDIUMTYPE, 72}, {EREMOTEIO, 57}, {ECOMM, 57},      {ENODEV, 68},  {ENXIO, 68},
      {EXDEV, 74},       {EBADF, 51},     {ESTALE, 51},    {ENOEXEC, 51},      {E2BIG, 51},   {0, 75},
      {EHWPOISON, 75},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_error_code(c.error_number), c.code) << std::strerror(c.error_number);
  }
}

// The default extension decides which file is opened: each expected file
// exists and holds no module (206); without it the open fails (53).
TEST_F(ModuleLoaderTest, DefaultExtensionPicksTheFileOpened) {
  struct Case {
    std::string name;
    std::string opened;
  };
  const Case cases[] = {
      {"GAME", "GAME.KVT"},
      {"A.B\\GAME", "A.B\\GAME.KVT"},  // the backslash is part of the file name
      {"GAME.EXTN", "GAME.EXTN.KVT"},
      {"GAME.", "GAME."},
      {"DREVAV4.DAT", "DREVAV4.DAT"},
  };
  for (const Case& c : cases) {
    const std::string file = console::module_file_name(
        std::span(reinterpret_cast<const std::uint8_t*>(c.name.data()), c.name.size()));
    EXPECT_EQ(file, c.opened);
    EXPECT_EQ(hand_over_code(file), 53) << c.name;
    write_file(c.opened, {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd', 'u', 'l', 'e'});
    EXPECT_EQ(hand_over_code(file), 206) << c.name;
  }
  EXPECT_EQ(terminal_.calls, 0);
}

TEST_F(ModuleLoaderTest, FilesThatCannotBeOpenedOrRead) {
  write_file("plain", {1, 2, 3});
  ASSERT_EQ(mkdir(path("DREVAV4.DAT").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(path("sub/FIFO.DAT").c_str(), 0644), 0);
  ASSERT_EQ(symlink("LOOP.DAT", path("LOOP.DAT").c_str()), 0);
  ASSERT_EQ(symlink("GONE.DAT", path("DANGLING.DAT").c_str()), 0);
  struct Case {
    std::string name;
    int code;
  };
  const Case cases[] = {
      {"MISSING.DAT", 53},
      {"NODIR/MISSING.DAT", 76},      // a directory of the path is missing
      {"NODIR/DEEPER/GAME.KVT", 76},
      {"sub/MISSING.DAT", 53},        // the directory is there, the file is not
      {"plain/DREVAV4.DAT", 76},      // a file used as a directory
      {"DREVAV4.DAT", 75},            // a directory where the file should be
      {"sub/FIFO.DAT", 75},           // a FIFO without a writer: refused, no wait
      {"LOOP.DAT", 76},
      {"DANGLING.DAT", 53},
      {std::string(300, 'N') + ".DAT", 76},
  };
  for (const Case& c : cases) EXPECT_EQ(hand_over_code(c.name), c.code) << c.name;

  // Permissions do not hold back root; the rule is covered by the table above.
  if (geteuid() != 0) {
    write_file("LOCKED.DAT", {1, 2, 3});
    ASSERT_EQ(chmod(path("LOCKED.DAT").c_str(), 0), 0);
    EXPECT_EQ(hand_over_code("LOCKED.DAT"), 75);
  }
  EXPECT_EQ(terminal_.calls, 0);
}

TEST_F(ModuleLoaderTest, AbsolutePathsIgnoreTheDirectory) {
  EXPECT_EQ(hand_over_code(path("NODIR/X.DAT"), ExecLoader::Options{}), 76);
  write_file("X.DAT", {});
  EXPECT_EQ(hand_over_code(path("X.DAT"), ExecLoader::Options{}), 206);
}

// Each check of the header through a real file; every file has exactly one
// fault, so none of them is started.
TEST_F(ModuleLoaderTest, HeaderChecksThroughFiles) {
  const Bytes code(64, 0x90);
  const Bytes data = {'D', 'A', 'T', 'A'};
  const auto header = console::make_module_header(static_cast<std::uint32_t>(code.size()),
                                                  static_cast<std::uint32_t>(data.size()));
  struct Case {
    const char* name;
    Bytes bytes;
    int code;
    bool coprocessor = true;
    std::uint64_t memory_limit = 0;
  };
  auto with = [&](auto change) {
    console::ModuleHeader h = header;
    change(h);
    return module_bytes(h, code, data);
  };
  Bytes whole = module_bytes(header, code, data);
  const Case cases[] = {
      {"empty", {}, 206},
      {"cut in the header", Bytes(whole.begin(), whole.begin() + 20), 206},
      {"signature", with([](auto& h) { h.signature = {'K', 'V', 'T', 'X'}; }), 206},
      {"format number", with([](auto& h) { h.format_number = 7; }), 206},
      {"format version", with([](auto& h) { h.format_version = 2; }), 205},
      {"coprocessor", with([](auto& h) { h.flags = console::kModuleNeedsCoprocessor; }), 204, false},
      {"identity", with([](auto& h) { h.identity = 1; }), 203},
      {"string space", with([](auto& h) { h.string_space = 1024; }), 204},
      {"memory limit", whole, 245, true, code.size() + data.size() - 1},
      // Near 4 GiB declared in a tiny file: refused before anything is allocated.
      {"4 GiB of code", with([](auto& h) { h.code_size = 0xFFFFFFFF; }), 245},
      {"cut in the data", Bytes(whole.begin(), whole.end() - 1), 5},
      {"cut in the code", Bytes(whole.begin(), whole.begin() + 40), 5},
      {"version before identity", with([](auto& h) {
         h.format_version = 9;
         h.identity = 9;
       }),
       205},
  };
  for (const Case& c : cases) {
    write_file("MODULE.DAT", c.bytes);
    ExecLoader::Options o = options();
    o.coprocessor_present = c.coprocessor;
    o.memory_limit = c.memory_limit;
    EXPECT_EQ(hand_over_code("MODULE.DAT", o), c.code) << c.name;
  }
  EXPECT_EQ(terminal_.calls, 0);
}

// A module that passes every check but cannot be started is reported with
// the code of the failure, and the running program's descriptors 3 and 4
// are as they were.
TEST_F(ModuleLoaderTest, ModuleThatCannotStartIsReported) {
  write_file("OTHER", {'x'});
  const int kept = open(path("OTHER").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(kept, 0);
  const bool moved = kept != kHandOverDescriptor;
  if (moved) {
    ASSERT_EQ(dup2(kept, kHandOverDescriptor), kHandOverDescriptor);
    ASSERT_EQ(fcntl(kHandOverDescriptor, F_SETFD, FD_CLOEXEC), 0);
    close(kept);
  }
  struct stat before;
  ASSERT_EQ(fstat(kHandOverDescriptor, &before), 0);
  const bool data_descriptor_was_open = fcntl(kModuleDataDescriptor, F_GETFD) >= 0;

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction pipe_before {};
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &pipe_before), 0);

  const Bytes not_an_image = {'n', 'o', 't', ' ', 'c', 'o', 'd', 'e'};
  for (const Bytes& code : {not_an_image, Bytes{}}) {
    write_file("MODULE.DAT", module_bytes(console::make_module_header(static_cast<std::uint32_t>(code.size()), 3),
                                          code, {1, 2, 3}));
    EXPECT_EQ(hand_over_code("MODULE.DAT"), 51) << code.size() << " bytes of code";
  }
  EXPECT_EQ(terminal_.calls, 2);

  struct stat after;
  ASSERT_EQ(fstat(kHandOverDescriptor, &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(fcntl(kHandOverDescriptor, F_GETFD), FD_CLOEXEC);
  EXPECT_EQ(fcntl(kModuleDataDescriptor, F_GETFD) >= 0, data_descriptor_was_open);
  EXPECT_EQ(std::getenv(kHandOverEnvironment), nullptr);
  struct sigaction pipe_after {};
  sigaction(SIGPIPE, &pipe_before, &pipe_after);
  EXPECT_EQ(pipe_after.sa_handler, SIG_IGN);
  close(kHandOverDescriptor);
}

Bytes read_binary(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  Bytes bytes(std::filesystem::file_size(file));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) bytes.clear();
  return bytes;
}

// The whole hand-over: a forked child hands over to this test binary,
// packed as a module; started, it reports what it received.
TEST_F(ModuleLoaderTest, HandsOverToAStartedModule) {
  const Bytes code = read_binary("/proc/self/exe");
  ASSERT_GT(code.size(), 0u);
  const Bytes data = {'G', 'A', 'M', 'E', 0, 255, '\n'};
  write_file("DREVAV4.DAT", module_bytes(console::make_module_header(static_cast<std::uint32_t>(code.size()),
                                                                     static_cast<std::uint32_t>(data.size())),
                                         code, data));
  const std::string report = path("report");

  console_.set_color(15, 1, 1);
  console_.clear_screen();
  console_.at(1, 23).glyph = '.';
  console_.at(25, 80) = {0xDB, 0x9E};
  console_.set_cursor({11, 1});
  flags_.value = console::KeyboardFlags::kCapsLock;
  keys_ = {'A', 0, 'z'};
  terminal_.part.unread_bytes = {0x1B, '[', 'B'};
  terminal_.part.queued_keys = {'q', 27};  // typed after the keyboard's, before the lock state
  terminal_.part.cursor_report_outstanding = true;
  terminal_.part.have_original_settings = true;
  terminal_.part.original_settings.c_lflag = ICANON | ECHO;
  terminal_.part.original_background = "rgb:0000/0000/0000";

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv(kProbeReport, report.c_str(), 1);
    signal(SIGPIPE, SIG_IGN);  // as the terminal session has it
    ExecLoader loader(terminal_, options());
    try {
      loader.hand_over("DREVAV4.DAT", state());
    } catch (const console::RuntimeError& error) {
      std::_Exit(error.code() % 40);  // never the probe's status
    }
    std::_Exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), kProbeExitStatus);

  std::ifstream in(report, std::ios::binary);
  int state_descriptor_open = 0, pipe_signal_default = 0, leftover = -1;
  std::size_t state_size = 0, data_size = 0;
  in >> state_descriptor_open >> pipe_signal_default >> leftover >> state_size >> data_size;
  in.get();
  EXPECT_EQ(state_descriptor_open, 1);
  EXPECT_EQ(pipe_signal_default, 1);
  EXPECT_EQ(leftover, 0);
  Bytes received_state(state_size), received_data(data_size);
  in.read(reinterpret_cast<char*>(received_state.data()), static_cast<std::streamsize>(state_size));
  in.read(reinterpret_cast<char*>(received_data.data()), static_cast<std::streamsize>(data_size));
  ASSERT_TRUE(in.good());
  EXPECT_EQ(received_data, data);

  const auto got = decode_hand_over(received_state);
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->console == console_);
  EXPECT_EQ(got->console.at(25, 80), (console::Cell{0xDB, 0x9E}));
  EXPECT_EQ(got->console.current_attribute(), 0x1F);
  EXPECT_EQ(got->console.border_colour(), 1);
  EXPECT_EQ(got->flags.value, console::KeyboardFlags::kCapsLock);
  EXPECT_EQ(got->queued_keys, (Bytes{'A', 0, 'z', 'Q', 27}));
  EXPECT_TRUE(got->cursor_report_outstanding);
  EXPECT_EQ(got->unread_bytes, terminal_.part.unread_bytes);
  EXPECT_TRUE(got->have_original_settings);
  EXPECT_EQ(got->original_settings.c_lflag, static_cast<tcflag_t>(ICANON | ECHO));
  EXPECT_EQ(got->original_background, "rgb:0000/0000/0000");
}

}  // namespace
}  // namespace host
