#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "console/errors.h"
#include "console/module_format.h"
#include "console/program_control.h"
#include "console/screen.h"
#include "fuzz/byte_reader.h"
#include "fuzz/entries.h"
#include "host/hand_over.h"
#include "host/module_loader.h"

namespace fuzz {
namespace {

constexpr const char* kModuleName = "DREVAV4.DAT";

// The codes a hand-over may end with: those of its checks, and the file
// errors.
const std::set<int> kCheckCodes = {206, 205, 204, 203, 245, 7, 5};
const std::set<int> kFileErrorCodes = {53, 76, 75, 67, 7, 70, 71, 72, 57, 68, 74, 27, 51, 242};

// A terminal that only counts the hand-overs it was asked to prepare.
class CountingTerminal : public host::HandOverSource {
 public:
  host::HandOverRecord prepare_hand_over() override {
    ++calls;
    return {};
  }
  int calls = 0;
};

// A private directory for the module file, made once per process and
// removed with everything in it when the process ends.
class ModuleDirectory {
 public:
  ModuleDirectory() {
    const char* base = std::getenv("TMPDIR");
    path_ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/dk-fuzz-XXXXXX";
    if (mkdtemp(path_.data()) == nullptr) std::abort();
    fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) std::abort();
  }
  ~ModuleDirectory() {
    unlinkat(fd_, kModuleName, 0);
    close(fd_);
    rmdir(path_.c_str());
  }
  ModuleDirectory(const ModuleDirectory&) = delete;
  ModuleDirectory& operator=(const ModuleDirectory&) = delete;
  int fd() const { return fd_; }

 private:
  std::string path_;
  int fd_ = -1;
};

int module_directory() {
  static const ModuleDirectory directory;
  return directory.fd();
}

bool write_module(int directory, std::span<const std::uint8_t> bytes) {
  const int fd = openat(directory, kModuleName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  return done == bytes.size();
}

// The descriptors the process has open, each with its file.
std::vector<std::pair<int, ino_t>> open_descriptors() {
  std::vector<std::pair<int, ino_t>> open;
  for (int fd = 0; fd < 64; ++fd) {
    struct stat info;
    if (fstat(fd, &info) == 0) open.emplace_back(fd, info.st_ino);
  }
  return open;
}

}  // namespace

std::string module_header(std::span<const std::uint8_t> data) {
  ByteReader reader(data);
  const std::uint8_t options_byte = reader.byte();
  host::ExecLoader::Options options;
  options.directory = module_directory();
  options.coprocessor_present = (options_byte & 1) != 0;
  static constexpr std::uint64_t kLimits[] = {0, 1, 28, 64, 1024, 1 << 20};  // 0: the default
  options.memory_limit = kLimits[(options_byte >> 1) % std::size(kLimits)];

  std::vector<std::uint8_t> file(data.begin() + static_cast<std::ptrdiff_t>(data.size() - reader.remaining()),
                                 data.end());
  // Code that passes the checks is started, and the process would be
  // replaced if it could run: its first byte is zeroed, so that it is
  // neither a script ("#!") nor an executable image and the start is refused.
  if (file.size() > console::kModuleHeaderBytes) file[console::kModuleHeaderBytes] = 0;
  if (!write_module(options.directory, file)) return {};  // the disk is full: nothing to judge

  const std::uint64_t limit =
      options.memory_limit != 0 ? options.memory_limit : host::default_module_memory_limit();
  const int expected =
      console::check_module_header(std::span(file).first(std::min(file.size(), console::kModuleHeaderBytes)),
                                   file.size(), options.coprocessor_present, limit);

  const auto descriptors_before = open_descriptors();
  CountingTerminal terminal;
  host::ExecLoader loader(terminal, options);
  const console::Console screen;
  const std::deque<std::uint8_t> keys;
  int code = 0;
  try {
    loader.hand_over(kModuleName, console::HandOverState{screen, console::KeyboardFlags{64}, keys});
    return "the hand-over came back without an error";
  } catch (const console::RuntimeError& error) {
    code = error.code();
  }

  if (!kCheckCodes.contains(code) && !kFileErrorCodes.contains(code)) {
    return "the hand-over failed with code " + std::to_string(code) + ", which is not one of its codes";
  }
  if (expected != 0 && code != expected) {
    return "the header check gives " + std::to_string(expected) + " but the hand-over failed with " +
           std::to_string(code);
  }
  if (expected != 0 && terminal.calls != 0) return "the terminal was prepared for a module that failed its check";
  if (expected == 0 && !kFileErrorCodes.contains(code)) {
    return "a module that passed its check failed with " + std::to_string(code) + ", not a file error";
  }
  if (open_descriptors() != descriptors_before) return "the hand-over left descriptors opened, closed or moved";
  return {};
}

}  // namespace fuzz
