#include "host/module_loader.h"

#include <errno.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "console/errors.h"
#include "console/keyboard.h"

extern char** environ;

namespace host {

int file_error_code(int error_number) {
  switch (error_number) {
    // File not found.
    case ENOENT:
      return console::code::kFileNotFound;
    // Path not found: a part of the path is not a directory, the links
    // loop, or a part is too long to be any name.
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return console::code::kPathNotFound;
    // Too many open files, in the process or in the system.
    case EMFILE:
    case ENFILE:
      return console::code::kTooManyFiles;
    // Not enough memory.
    case ENOMEM:
      return console::code::kOutOfMemory;
    // Write-protected, sharing and lock violations: a read-only file system,
    // a file being written or busy, a lock held elsewhere.
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
    case EDEADLK:
    case ENOLCK:
      return console::code::kPermissionDenied;
    // Drive not ready: no medium in the drive, or a remote one not answering.
    case ENOMEDIUM:
    case ETIMEDOUT:
      return console::code::kDriveNotReady;
    // Data, seek and read faults, and a medium of an unknown kind.
    case EIO:
    case EBADMSG:
    case EUCLEAN:
    case ESPIPE:
    case EMEDIUMTYPE:
      return console::code::kDiskMediaError;
    // General failure of a device beyond its medium.
    case EREMOTEIO:
    case ECOMM:
    case ENOLINK:
      return console::code::kDeviceFailure;
    // Invalid drive, unit not recognised.
    case ENODEV:
    case ENXIO:
      return console::code::kBadDrive;
    // Not the same device.
    case EXDEV:
      return console::code::kRenameAcrossDisks;
    // Invalid handle, format or data, bad request length: a stale handle,
    // a bad descriptor or address, code that is no executable image, an
    // argument list too long.
    case EBADF:
    case ESTALE:
    case EFAULT:
    case ENOEXEC:
    case E2BIG:
      return console::code::kBadFileAccess;
    // Access denied and invalid function (EACCES, EPERM, EISDIR, EINVAL,
    // ENOSYS, EOPNOTSUPP), and every error not listed above.
    default:
      return console::code::kPathFileAccessError;
  }
}

namespace {

using console::raise_error;

// Failing to put the module's bytes into memory is running out of memory:
// memory files report that as a full or too large file.
int memory_error_code(int error_number) {
  switch (error_number) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return console::code::kOutOfMemory;
    default:
      return file_error_code(error_number);
  }
}

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// The code for an open that failed with error_number. A missing file is
// "file not found" only when the directory it should be in exists;
// otherwise the path is not found.
int open_error_code(int error_number, int directory, const std::string& path) {
  if (error_number != ENOENT) return file_error_code(error_number);
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return console::code::kFileNotFound;
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  struct stat info;
  if (fstatat(directory, parent.c_str(), &info, 0) != 0 || !S_ISDIR(info.st_mode)) return console::code::kPathNotFound;
  return console::code::kFileNotFound;
}

// Reads up to size bytes at offset; fewer only at the end of the file.
// Returns the count, or -errno.
ssize_t read_fully(int fd, std::uint8_t* into, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, into + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// A new, empty, unlinked memory file, numbered above the descriptors that
// the hand-over hands on, so that placing those never overwrites it.
UniqueFd memory_file(const char* name) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) raise_error(memory_error_code(errno));
  if (fd > kModuleDataDescriptor) return UniqueFd(fd);
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kModuleDataDescriptor + 1);
  const int error_number = errno;
  close(fd);
  if (moved < 0) raise_error(file_error_code(error_number));
  return UniqueFd(moved);
}

// Copies size bytes at offset of the module file into a memory file.
void copy_into(int file, off_t offset, std::uint64_t size, int memory) {
  std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(size, 1 << 16));
  std::uint64_t done = 0;
  while (done < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, buffer.size()));
    const ssize_t got = read_fully(file, buffer.data(), want, offset + static_cast<off_t>(done));
    if (got < 0) raise_error(file_error_code(static_cast<int>(-got)));
    // The file was cut short since it was measured.
    if (static_cast<std::size_t>(got) < want) raise_error(console::code::kIllegalFunctionCall);
    std::size_t written = 0;
    while (written < want) {
      const ssize_t n = write(memory, buffer.data() + written, want - written);
      if (n < 0) {
        if (errno == EINTR) continue;
        raise_error(memory_error_code(errno));
      }
      written += static_cast<std::size_t>(n);
    }
    done += want;
  }
  if (lseek(memory, 0, SEEK_SET) != 0) raise_error(file_error_code(errno));
}

// The environment of the running program with the hand-over's variables
// set to the descriptors they name.
std::vector<std::string> module_environment() {
  const std::string state_entry = std::string(kHandOverEnvironment) + "=";
  const std::string data_entry = std::string(kModuleDataEnvironment) + "=";
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view e(*entry);
    if (e.starts_with(state_entry) || e.starts_with(data_entry)) continue;
    entries.emplace_back(e);
  }
  entries.push_back(state_entry + std::to_string(kHandOverDescriptor));
  entries.push_back(data_entry + std::to_string(kModuleDataDescriptor));
  return entries;
}

// Puts fd on the descriptor number target, open across exec. Remembers what
// was there before so that a failed start can put it back.
class PlacedDescriptor {
 public:
  PlacedDescriptor(int fd, int target) : target_(target) {
    previous_flags_ = fcntl(target, F_GETFD);
    if (previous_flags_ >= 0) {
      saved_ = fcntl(target, F_DUPFD_CLOEXEC, kModuleDataDescriptor + 1);
      if (saved_ < 0) raise_error(file_error_code(errno));
    }
    if (dup2(fd, target) < 0) {
      const int error_number = errno;
      restore();
      raise_error(file_error_code(error_number));
    }
    placed_ = true;
  }
  PlacedDescriptor(const PlacedDescriptor&) = delete;
  PlacedDescriptor& operator=(const PlacedDescriptor&) = delete;
  ~PlacedDescriptor() { restore(); }

 private:
  void restore() {
    if (saved_ >= 0) {
      dup2(saved_, target_);
      fcntl(target_, F_SETFD, previous_flags_);
      close(saved_);
      saved_ = -1;
    } else if (placed_) {
      close(target_);
    }
    placed_ = false;
  }

  int target_;
  int previous_flags_ = -1;  // -1 => the number was free
  int saved_ = -1;
  bool placed_ = false;
};

// Replaces the process with the code in the memory file, handing on the
// state and the data on their descriptors. Returns only on failure, with
// the errno of the failed start; the descriptors are as they were.
int start_module(UniqueFd& code, int state, int data, const std::string& name) {
  PlacedDescriptor placed_state(state, kHandOverDescriptor);
  PlacedDescriptor placed_data(data, kModuleDataDescriptor);
  std::vector<std::string> environment = module_environment();
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program_name = name;
  char* argv[] = {program_name.data(), nullptr};

  // An ignored signal stays ignored across exec: the module starts with
  // SIGPIPE at its default, as any program does, whatever this one chose.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  struct sigaction previous_pipe_action {};
  sigaction(SIGPIPE, &default_action, &previous_pipe_action);

  std::fflush(nullptr);
  fexecve(code.get(), argv, envp.data());
  int error_number = errno;
  if (error_number == ETXTBSY) {
    // Kernels that refuse to run a file open for writing: run it through a
    // read-only descriptor of the same memory file and drop the writable one.
    const std::string self = "/proc/self/fd/" + std::to_string(code.get());
    UniqueFd read_only(open(self.c_str(), O_RDONLY | O_CLOEXEC));
    if (read_only.valid()) {
      code.reset();
      fexecve(read_only.get(), argv, envp.data());
      error_number = errno;
    }
  }
  sigaction(SIGPIPE, &previous_pipe_action, nullptr);
  return error_number;
}

}  // namespace

std::uint64_t default_module_memory_limit() {
  std::uint64_t limit = console::kDefaultModuleMemoryLimit;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0) {
    limit = std::min(limit, static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) / 2);
  }
  return limit;
}

void ExecLoader::hand_over(const std::string& path, const console::HandOverState& state) {
  // The name is opened as written. A backslash is an ordinary byte of a
  // Linux file name: it counts only for the default extension and is not
  // turned into a directory separator. The name ends at a NUL byte, as any
  // system file name does.
  // O_NONBLOCK: opening a FIFO must not wait for a writer. It is cleared
  // again below; only regular files are read.
  UniqueFd file(openat(options_.directory, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.valid()) raise_error(open_error_code(errno, options_.directory, path));
  struct stat info;
  if (fstat(file.get(), &info) != 0) raise_error(file_error_code(errno));
  // A directory is refused access, as the file systems of old did when a
  // directory was opened as a file. FIFOs, sockets and devices cannot hold
  // a module whose size must be known before it is loaded: refused the same
  // way.
  if (!S_ISREG(info.st_mode)) raise_error(console::code::kPathFileAccessError);
  const int status_flags = fcntl(file.get(), F_GETFL);
  if (status_flags < 0 || fcntl(file.get(), F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    raise_error(file_error_code(errno));
  }

  std::array<std::uint8_t, console::kModuleHeaderBytes> header_bytes{};
  const ssize_t header_length = read_fully(file.get(), header_bytes.data(), header_bytes.size(), 0);
  if (header_length < 0) raise_error(file_error_code(static_cast<int>(-header_length)));
  const std::uint64_t memory_limit = options_.memory_limit != 0 ? options_.memory_limit : default_module_memory_limit();
  // The file is closed (by unwinding) before the error reaches the report.
  const int check = console::check_module_header(std::span(header_bytes).first(static_cast<std::size_t>(header_length)),
                                                 static_cast<std::uint64_t>(info.st_size), options_.coprocessor_present,
                                                 memory_limit);
  if (check != 0) raise_error(check);
  const console::ModuleHeader header = console::decode_header(header_bytes);

  // Each memory file is one file as far as the process's size limit goes:
  // writing past it would end the process instead of failing.
  rlimit file_size_limit{};
  if (getrlimit(RLIMIT_FSIZE, &file_size_limit) == 0 && file_size_limit.rlim_cur != RLIM_INFINITY &&
      std::max(header.code_size, header.data_size) > file_size_limit.rlim_cur) {
    raise_error(console::code::kOutOfMemory);
  }

  // Load code and data into memory; nothing is written to disk.
  UniqueFd code = memory_file("drevakosh-module");
  UniqueFd data = memory_file("drevakosh-module-data");
  copy_into(file.get(), static_cast<off_t>(console::kModuleHeaderBytes), header.code_size, code.get());
  copy_into(file.get(), static_cast<off_t>(console::kModuleHeaderBytes + header.code_size), header.data_size,
            data.get());
  file.reset();

  HandOverRecord hand_over = terminal_->prepare_hand_over();
  hand_over.console = state.console;
  hand_over.flags = state.flags;
  // The keys the keyboard holds, then those the terminal decoded after
  // them, given the lock state as the keyboard gives it to every typed key.
  const std::deque<std::uint8_t> queued = console::queue_typed_ahead(state.queued_keys, state.flags, hand_over.queued_keys);
  hand_over.queued_keys.assign(queued.begin(), queued.end());
  UniqueFd state_file = memory_file("drevakosh-hand-over");
  if (const int error_number = write_hand_over(state_file.get(), hand_over); error_number != 0) {
    raise_error(memory_error_code(error_number));
  }

  // The running program's variables and string space go with its address
  // space when the module's code replaces it; until then they stay, since a
  // failed start is still reported by this program.
  const int error_number = start_module(code, state_file.get(), data.get(), path);
  raise_error(file_error_code(error_number));
}

}  // namespace host
