#include <poll.h>
#include <sys/mman.h>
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

// The module file: a memory file made once per process whose contents each
// input replaces. The loader opens it by its name under /proc/self/fd as it
// opens any file, so the open, the checks and the reads are the real ones,
// and nothing is written to a disk.
class ModuleFile {
 public:
  ModuleFile() {
    fd_ = memfd_create(kModuleName, MFD_CLOEXEC);
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~ModuleFile() { close(fd_); }
  ModuleFile(const ModuleFile&) = delete;
  ModuleFile& operator=(const ModuleFile&) = delete;

  const std::string& path() const { return path_; }

  // False when memory for the contents ran out.
  bool hold(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return ftruncate(fd_, static_cast<off_t>(bytes.size())) == 0;
  }

 private:
  int fd_ = -1;
  std::string path_;
};

// The descriptors among the first 64 that the process has open, each with
// its file. One poll tells which are open (a closed one reports POLLNVAL);
// only those are asked for their file.
std::vector<std::pair<int, ino_t>> open_descriptors() {
  std::array<pollfd, 64> numbers{};
  for (std::size_t fd = 0; fd < numbers.size(); ++fd) numbers[fd].fd = static_cast<int>(fd);
  if (poll(numbers.data(), numbers.size(), 0) < 0) std::abort();
  std::vector<std::pair<int, ino_t>> open;
  for (const pollfd& number : numbers) {
    struct stat info;
    if ((number.revents & POLLNVAL) == 0 && fstat(number.fd, &info) == 0) open.emplace_back(number.fd, info.st_ino);
  }
  return open;
}

}  // namespace

std::string module_header(std::span<const std::uint8_t> data) {
  ByteReader reader(data);
  const std::uint8_t options_byte = reader.byte();
  static ModuleFile module;
  host::ExecLoader::Options options;
  options.coprocessor_present = (options_byte & 1) != 0;
  static constexpr std::uint64_t kLimits[] = {0, 1, 28, 64, 1024, 1 << 20};  // 0: the default
  options.memory_limit = kLimits[(options_byte >> 1) % std::size(kLimits)];

  std::vector<std::uint8_t> file(data.begin() + static_cast<std::ptrdiff_t>(data.size() - reader.remaining()),
                                 data.end());
  // Code that passes the checks is started, and the process would be
  // replaced if it could run: its first byte is zeroed, so that it is
  // neither a script ("#!") nor an executable image and the start is refused.
  if (file.size() > console::kModuleHeaderBytes) file[console::kModuleHeaderBytes] = 0;
  if (!module.hold(file)) return {};  // out of memory: nothing to judge

  const std::uint64_t limit =
      options.memory_limit != 0 ? options.memory_limit : host::default_module_memory_limit();
  const int expected =
      console::check_module_header(std::span(file).first(std::min(file.size(), console::kModuleHeaderBytes)),
                                   file.size(), options.coprocessor_present, limit);

  const auto descriptors_before = open_descriptors();
  CountingTerminal terminal;
  host::ExecLoader loader(terminal, options);
  static const console::Console screen;
  const std::deque<std::uint8_t> keys;
  int code = 0;
  try {
    loader.hand_over(module.path(), console::HandOverState{screen, console::KeyboardFlags{64}, keys});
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
