// drevakosh-pack: makes a program module file from a Linux executable and
// an optional data file: the module header, the executable as the module's
// code, the data after it. Options override header fields, so that tests can
// make modules that fail each check of a hand-over.
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/arguments.h"
#include "console/module_format.h"
#include "version.h"

namespace {

// Printed to standard output for -h or --help, with exit status 0.
constexpr const char* kUsage =
    "Usage: drevakosh-pack [options] EXECUTABLE [DATA] -o OUT\n"
    "\n"
    "Writes a program module file OUT: the module header, then EXECUTABLE (a\n"
    "Linux executable image) as the module's code, then the bytes of DATA\n"
    "(none if DATA is not given) as its data. A hand-over starts the code and\n"
    "hands it the data.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT             the module file to write (required)\n"
    "  -h, --help                   show this help and exit\n"
    "  --version                    show the version and exit\n"
    "\n"
    "Header fields (for tests; the defaults make a module this program can\n"
    "start). Numbers are decimal, or hexadecimal with 0x:\n"
    "  --signature TEXT             4 bytes (default KVTM)\n"
    "  --format N                   format number, 0-65535 (default 1)\n"
    "  --format-version N           format version, 0-65535 (default 1)\n"
    "  --identity N                 identity value, 32 bits\n"
    "  --flags N                    flags, 32 bits; bit 0: needs a math coprocessor\n"
    "  --string-space N             string-space size in bytes (default 65520)\n"
    "  --declared-code-size N       code size written in the header (default: the\n"
    "                               executable's size); the file still holds the\n"
    "                               real code and data\n"
    "  --declared-data-size N       data size written in the header (default: the\n"
    "                               data's size)\n";

// A number in decimal, or hexadecimal after 0x, no larger than max.
std::uint64_t parse_number(std::string_view option, std::string_view text, std::uint64_t max) {
  // Reads decimal, or hexadecimal after a 0x or 0X prefix, so "0x1F" gives 31. A bare "0x" leaves
  // no digits and is refused. Signs, trailing text and values too big for 64 bits are errors from
  // from_chars and are also refused. A value above max, such as --format 70000 against 65535, gets
  // its own message.
  int base = 10;
  std::string_view digits = text;
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    base = 16;
    digits.remove_prefix(2);
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    throw command_line::UsageError(std::string(option) + ": not a number: '" + std::string(text) + "'");
  }
  if (value > max) {
    throw command_line::UsageError(std::string(option) + ": " + std::string(text) + " is larger than " + std::to_string(max));
  }
  return value;
}

// Each optional header field stays empty unless its option is given, and run then keeps the value
// make_module_header chose. version holds --format-version, while version_wanted is --version.
struct Options {
  std::string executable;
  std::optional<std::string> data;
  std::string output;
  std::optional<std::string> signature;
  std::optional<std::uint16_t> format;
  std::optional<std::uint16_t> version;
  std::optional<std::uint32_t> identity;
  std::optional<std::uint32_t> flags;
  std::optional<std::uint32_t> string_space;
  std::optional<std::uint32_t> declared_code_size;
  std::optional<std::uint32_t> declared_data_size;
  bool help = false;
  bool version_wanted = false;
};

Options parse_options(std::span<const std::string> args) {
  Options options;
  std::vector<std::string> files;
  // These bounds are each field's largest value, so the static_casts below never drop bits.
  constexpr std::uint64_t k16 = std::numeric_limits<std::uint16_t>::max();
  constexpr std::uint64_t k32 = std::numeric_limits<std::uint32_t>::max();
  command_line::Arguments arguments(args);
  while (arguments.next()) {
    if (!arguments.is_option()) {
      // Operands are kept in order: the first is the executable, the second the data, and a third
      // is a usage error below.
      files.push_back(arguments.operand());
      continue;
    }
    const std::string& arg = arguments.name();
    if (arg == "-o" || arg == "--output") {
      // A repeated -o keeps the last path.
      options.output = arguments.value();
    } else if (arg == "--signature") {
      const std::string text = arguments.value();
      if (text.size() != 4) throw command_line::UsageError("--signature: needs exactly 4 bytes, got '" + text + "'");
      options.signature = text;
    } else if (arg == "--format") {
      options.format = static_cast<std::uint16_t>(parse_number(arg, arguments.value(), k16));
    } else if (arg == "--format-version") {
      options.version = static_cast<std::uint16_t>(parse_number(arg, arguments.value(), k16));
    } else if (arg == "--identity") {
      options.identity = static_cast<std::uint32_t>(parse_number(arg, arguments.value(), k32));
    } else if (arg == "--flags") {
      options.flags = static_cast<std::uint32_t>(parse_number(arg, arguments.value(), k32));
    } else if (arg == "--string-space") {
      options.string_space = static_cast<std::uint32_t>(parse_number(arg, arguments.value(), k32));
    } else if (arg == "--declared-code-size") {
      options.declared_code_size = static_cast<std::uint32_t>(parse_number(arg, arguments.value(), k32));
    } else if (arg == "--declared-data-size") {
      options.declared_data_size = static_cast<std::uint32_t>(parse_number(arg, arguments.value(), k32));
    } else {
      arguments.reject();
    }
  }
  options.help = arguments.help();
  options.version_wanted = arguments.version();
  // --help and --version return before the checks below, so they need no files and no -o.
  if (options.help || options.version_wanted) return options;
  if (files.empty()) throw command_line::UsageError("no EXECUTABLE given");
  if (files.size() > 2) throw command_line::UsageError("too many files: '" + files[2] + "' (EXECUTABLE [DATA] only)");
  if (options.output.empty()) throw command_line::UsageError("no output file given (-o OUT)");
  options.executable = files[0];
  if (files.size() == 2) options.data = files[1];
  return options;
}

// An input that cannot be packed, or an output that cannot be written.
struct InputError {
  std::string message;
};

// The whole content of a regular file; what is wrong with it otherwise.
std::vector<std::uint8_t> read_input(const std::string& path, const char* role) {
  // stat comes first so that directories, devices and pipes are refused before opening, and so
  // that the size is known. The header stores sizes in 32 bits, so anything above 4294967295 bytes
  // is refused.
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    throw InputError{std::string("cannot read ") + role + " '" + path + "': " + std::strerror(errno)};
  }
  if (!S_ISREG(info.st_mode)) throw InputError{std::string(role) + " '" + path + "' is not a regular file"};
  if (static_cast<std::uint64_t>(info.st_size) > std::numeric_limits<std::uint32_t>::max()) {
    throw InputError{std::string(role) + " '" + path + "' is larger than a module can hold (4 GiB - 1)"};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError{std::string("cannot read ") + role + " '" + path + "': " + std::strerror(errno)};
  // The buffer takes the size stat reported, and a shorter read is reported as the file having
  // changed.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
    throw InputError{std::string("cannot read ") + role + " '" + path + "': it changed while being read"};
  }
  return bytes;
}

// The code must be something a hand-over can start: an executable ELF image.
void check_executable(const std::string& path, const std::vector<std::uint8_t>& code) {
  struct stat info;
  // Any one of the user, group or other execute bits is enough; the check reads the file's mode
  // bits.
  if (stat(path.c_str(), &info) != 0 || (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) {
    throw InputError{"executable '" + path + "' is not executable (no execute permission)"};
  }
  // The four bytes every ELF file starts with; a file shorter than four bytes fails as well.
  static constexpr std::uint8_t kElfMagic[] = {0x7F, 'E', 'L', 'F'};
  if (code.size() < sizeof kElfMagic || std::memcmp(code.data(), kElfMagic, sizeof kElfMagic) != 0) {
    throw InputError{"executable '" + path + "' is not an ELF executable image"};
  }
}

// Writes next to the output and renames, so that OUT is never left half
// written.
void write_output(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The bytes go to OUT.part first, and rename then puts that file in place of OUT in one step. On
  // either failure the part file is removed.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      // errno is saved before remove, which may change it.
      const std::string reason = std::strerror(errno);
      std::remove(temporary.c_str());
      throw InputError{"cannot write '" + path + "': " + reason};
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    std::remove(temporary.c_str());
    throw InputError{"cannot write '" + path + "': " + reason};
  }
}

int run(const Options& options) {
  // The executable is read and checked before the data, so its errors come first, and nothing is
  // written until both are in memory.
  const std::vector<std::uint8_t> code = read_input(options.executable, "executable");
  check_executable(options.executable, code);
  const std::vector<std::uint8_t> data = options.data ? read_input(*options.data, "data") : std::vector<std::uint8_t>{};

  // The header starts from the real sizes, each under 2^32 because read_input refuses larger
  // files, and each given option then overrides one field. The declared sizes change only the
  // header; the code and data written are still the real bytes.
  console::ModuleHeader header =
      console::make_module_header(static_cast<std::uint32_t>(code.size()), static_cast<std::uint32_t>(data.size()));
  // The signature is exactly 4 bytes, as parse_options requires.
  if (options.signature) std::copy(options.signature->begin(), options.signature->end(), header.signature.begin());
  if (options.format) header.format_number = *options.format;
  if (options.version) header.format_version = *options.version;
  if (options.identity) header.identity = *options.identity;
  if (options.flags) header.flags = *options.flags;
  if (options.string_space) header.string_space = *options.string_space;
  if (options.declared_code_size) header.code_size = *options.declared_code_size;
  if (options.declared_data_size) header.data_size = *options.declared_data_size;

  const auto encoded = console::encode_header(header);
  // The file is the encoded header, then the code, then the data, with nothing between them.
  std::vector<std::uint8_t> bytes(encoded.begin(), encoded.end());
  bytes.insert(bytes.end(), code.begin(), code.end());
  bytes.insert(bytes.end(), data.begin(), data.end());
  write_output(options.output, bytes);
  return 0;
}

}  // namespace

// Exits with 0 on success, with command_line::kUsageStatus and a usage error line for a bad
// command line, and with command_line::kFailureStatus and "drevakosh-pack: message" for an
// InputError.
int main(int argc, char** argv) {
  try {
    const Options options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::cout << kUsage;
      return 0;
    }
    if (options.version_wanted) {
      std::cout << "drevakosh-pack " << drevakosh::kVersion << '\n';
      return 0;
    }
    return run(options);
  } catch (const command_line::UsageError& error) {
    std::cerr << command_line::usage_error_line("drevakosh-pack", error);
    return command_line::kUsageStatus;
  } catch (const InputError& error) {
    std::cerr << "drevakosh-pack: " << error.message << "\n";
    return command_line::kFailureStatus;
  }
}
