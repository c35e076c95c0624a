// drevakosh-pack as built: its command line, its errors and the module
// files it writes.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/module_format.h"
#include "console/strings.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the built drevakosh-pack as a shell command against files in a fresh temporary directory,
// then checks its exit status, what it printed and the module file it wrote. SetUp makes the
// directory and two inputs: a 12-byte image with execute permission whose first four bytes are the
// ELF magic, and a 6-byte data file. Each test calls run, which leaves the tool's output in
// stdout_ and stderr_, and reads the output module back with read_file. The module is checked
// against the header that console's own make_module_header, decode_header and check_module_header
// build, read and judge. Because gtest makes a new fixture for each test, no test sees another's
// OUT.DAT.
const std::string kTool = std::string(DREVAKOSH_BUILD_DIR) + "/drevakosh-pack";

// A file that cannot be opened yields no bytes.
Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class PackToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kTool)) << kTool << " is not built";
    std::string name = (std::filesystem::temp_directory_path() / "pack-tool-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in name's own buffer, so name holds the created
    // directory's path afterwards.
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
    // A small executable image of our own: an ELF header is all the tool looks at.
    write(exe(), {0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 'c', 'o', 'd', 'e'}, 0755);
    // The zero and 255 bytes check that data is copied byte for byte.
    write(data(), {'d', 'a', 't', 'a', 0, 255}, 0644);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string exe() const { return path("module"); }
  std::string data() const { return path("data.bin"); }
  std::string out() const { return path("OUT.DAT"); }

  // The ofstream is a temporary, destroyed at the end of its statement, so the file is closed
  // before chmod sets its mode.
  static void write(const std::string& file, const Bytes& bytes, mode_t mode) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    chmod(file.c_str(), mode);
  }

  // Runs the tool; returns its exit status and keeps what it wrote.
  int run(const std::string& arguments) {
    // Standard input comes from /dev/null, so a tool that reads from it ends at once rather than
    // waiting.
    const std::string command =
        kTool + " " + arguments + " >" + path("stdout") + " 2>" + path("stderr") + " </dev/null";
    const int status = std::system(command.c_str());
    stdout_ = to_string(read_file(path("stdout")));
    stderr_ = to_string(read_file(path("stderr")));
    // A tool ended by a signal gives -1, which matches no expected status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string to_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

  std::string dir_;
  std::string stdout_;
  std::string stderr_;
};

TEST_F(PackToolTest, HelpDescribesTheCommandLine) {
  ASSERT_EQ(run("--help"), 0);
  EXPECT_NE(stdout_.find("Usage: drevakosh-pack [options] EXECUTABLE [DATA] -o OUT"), std::string::npos);
  for (const char* option : {"--signature", "--format", "--format-version", "--identity", "--flags", "--string-space",
                             "--declared-code-size", "--declared-data-size"}) {
    EXPECT_NE(stdout_.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(stderr_, "");
}

TEST_F(PackToolTest, DefaultModuleHoldsHeaderCodeAndData) {
  ASSERT_EQ(run(exe() + " " + data() + " -o " + out()), 0) << stderr_;
  const Bytes code = read_file(exe());
  const Bytes d = read_file(data());
  const Bytes module = read_file(out());
  // The module is the header, then the image, then the data: 12 + 6 bytes after the header here.
  ASSERT_EQ(module.size(), console::kModuleHeaderBytes + code.size() + d.size());
  const auto header = console::decode_header(module);
  EXPECT_EQ(header, console::make_module_header(static_cast<std::uint32_t>(code.size()),
                                                static_cast<std::uint32_t>(d.size())));
  EXPECT_EQ(Bytes(module.begin() + console::kModuleHeaderBytes, module.end() - static_cast<long>(d.size())), code);
  EXPECT_EQ(Bytes(module.end() - static_cast<long>(d.size()), module.end()), d);
  EXPECT_EQ(console::check_module_header(module, module.size(), false), 0);

  // Without data the module ends after its code.
  ASSERT_EQ(run("-o " + out() + " " + exe()), 0) << stderr_;
  EXPECT_EQ(read_file(out()).size(), console::kModuleHeaderBytes + code.size());
  EXPECT_EQ(console::decode_header(read_file(out())).data_size, 0u);
}

TEST_F(PackToolTest, OptionsSetEachHeaderField) {
  using Change = std::function<void(console::ModuleHeader&)>;
  struct Case {
    std::string options;
    Change change;
    // The value check_module_header returns for this module with a limit of 1 << 20; 0 is the
    // value it returns for a default module.
    int check;  // what a hand-over makes of the module
  };
  const Case cases[] = {
      {"--signature KVTX", [](auto& h) { h.signature = {'K', 'V', 'T', 'X'}; }, 206},
      {"--format 2", [](auto& h) { h.format_number = 2; }, 206},
      {"--format-version 0x0100", [](auto& h) { h.format_version = 256; }, 205},
      {"--flags 1", [](auto& h) { h.flags = 1; }, 204},
      {"--identity 4294967295", [](auto& h) { h.identity = 0xFFFFFFFF; }, 203},
      {"--string-space 0", [](auto& h) { h.string_space = 0; }, 204},
      {"--declared-code-size 0xFFFFFFFF", [](auto& h) { h.code_size = 0xFFFFFFFF; }, 245},
      {"--declared-data-size 7", [](auto& h) { h.data_size = 7; }, 5},
      {"--declared-data-size 0", [](auto& h) { h.data_size = 0; }, 0},
  };
  const auto code_size = static_cast<std::uint32_t>(read_file(exe()).size());
  const auto data_size = static_cast<std::uint32_t>(read_file(data()).size());
  for (const Case& c : cases) {
    ASSERT_EQ(run(c.options + " " + exe() + " " + data() + " -o " + out()), 0) << c.options << ": " << stderr_;
    const Bytes module = read_file(out());
    // Declared sizes change only the header: the module still carries all 12 image bytes and 6
    // data bytes.
    ASSERT_EQ(module.size(), console::kModuleHeaderBytes + code_size + data_size) << c.options;
    console::ModuleHeader expected = console::make_module_header(code_size, data_size);
    // Each case changes one field of the default header, so any other field the option touched
    // shows as a mismatch.
    c.change(expected);
    EXPECT_EQ(console::decode_header(module), expected) << c.options;
    EXPECT_EQ(console::check_module_header(module, module.size(), false, 1 << 20), c.check) << c.options;
  }
}

TEST_F(PackToolTest, BadInputsAndCommandLinesAreRefusedClearly) {
  write(path("script.sh"), {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'}, 0755);
  // The ELF magic without execute permission, while script.sh has execute permission but no ELF
  // magic, so each message is reached by one fault alone.
  write(path("plain"), {0x7F, 'E', 'L', 'F'}, 0644);
  struct Case {
    std::string arguments;
    int status;
    std::string message;
  };
  // Status 1 is for files that cannot be used, status 2 for command lines that cannot be parsed.
  const Case cases[] = {
      {path("missing") + " -o " + out(), 1, "cannot read executable '" + path("missing") + "'"},
      {path("plain") + " -o " + out(), 1, "is not executable"},
      {path("script.sh") + " -o " + out(), 1, "is not an ELF executable image"},
      {dir_ + " -o " + out(), 1, "is not a regular file"},
      {exe() + " " + path("missing") + " -o " + out(), 1, "cannot read data '" + path("missing") + "'"},
      {exe(), 2, "no output file given"},
      {"-o " + out(), 2, "no EXECUTABLE given"},
      {exe() + " " + data() + " extra -o " + out(), 2, "too many files"},
      {"--frobnicate " + exe() + " -o " + out(), 2, "unknown option '--frobnicate'"},
      {"--format 65536 " + exe() + " -o " + out(), 2, "--format: 65536 is larger than 65535"},
      {"--identity 12z " + exe() + " -o " + out(), 2, "--identity: not a number"},
      {"--signature KVT " + exe() + " -o " + out(), 2, "--signature: needs exactly 4 bytes"},
      {exe() + " -o", 2, "-o needs a value"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.arguments), c.status) << c.arguments;
    EXPECT_TRUE(stderr_.starts_with("drevakosh-pack: ")) << c.arguments << "\n" << stderr_;
    EXPECT_NE(stderr_.find(c.message), std::string::npos) << c.arguments << "\n" << stderr_;
    // No failure may leave even a partial output file.
    EXPECT_FALSE(std::filesystem::exists(out())) << c.arguments;
  }
}

}  // namespace
