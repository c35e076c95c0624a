// Every end-to-end test program runs with a temporary folder of its own
// (TMPDIR, for the tests and for the programs they start). When the tests
// are over it must be empty: no test and no program leaves a file or a
// directory behind.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace e2e {
namespace {

class PrivateTemporaryFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    if (const char* outer = std::getenv("TMPDIR")) outer_ = outer;
    std::string pattern = (std::filesystem::temp_directory_path() / "drevakosh-e2e-tmp-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make " << pattern;
    folder_ = pattern;
    std::filesystem::permissions(folder_, std::filesystem::perms::all);  // programs run as nobody use it too
    setenv("TMPDIR", folder_.c_str(), 1);
  }

  void TearDown() override {
    if (folder_.empty()) return;
    std::string left;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
      left += " " + entry.path().filename().string() + (entry.is_directory() ? "/" : "");
    }
    EXPECT_TRUE(left.empty()) << "left behind in the temporary folder:" << left;
    std::filesystem::remove_all(folder_, error);
    if (outer_) {
      setenv("TMPDIR", outer_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> outer_;
  std::string folder_;
};

const ::testing::Environment* const kTemporaryFolder =
    ::testing::AddGlobalTestEnvironment(new PrivateTemporaryFolder);

}  // namespace
}  // namespace e2e
