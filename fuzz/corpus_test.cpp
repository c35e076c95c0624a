// The stored fuzz inputs as regression cases: every file of each target's
// corpus (fuzz/corpus/<target>) and of its saved findings
// (fuzz/regressions/<target>) goes through the same entry function as in
// fuzzing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/entries.h"

namespace fuzz {
namespace {

struct Target {
  const char* name;  // the corpus folder
  std::string (*entry)(std::span<const std::uint8_t>);
};

// Names the target in test listings.
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

constexpr Target kTargets[] = {
    {"key_decoder", key_decoder},
    {"module_header", module_header},
    {"console_operations", console_operations},
#ifdef DREVAKOSH_FUZZ_SESSION
    {"module_output", module_output},
#endif
};

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files of fuzz/<kind>/<target>, in name order; none when there is no
// such folder.
std::vector<std::filesystem::path> stored_inputs(const char* kind, const char* target) {
  const std::filesystem::path folder = std::filesystem::path(DREVAKOSH_FUZZ_DIR) / kind / target;
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::is_directory(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class CorpusTest : public ::testing::TestWithParam<Target> {};

TEST_P(CorpusTest, EveryStoredInputKeepsItsProperties) {
  std::vector<std::filesystem::path> files = stored_inputs("corpus", GetParam().name);
  // An empty or missing corpus would pass without running anything.
  ASSERT_FALSE(files.empty()) << "no inputs in fuzz/corpus/" << GetParam().name;
  // The inputs that once broke a property, kept so that the fault stays
  // mended; a target may have none.
  const std::vector<std::filesystem::path> findings = stored_inputs("regressions", GetParam().name);
  files.insert(files.end(), findings.begin(), findings.end());
  for (const auto& file : files) {
    const std::vector<std::uint8_t> data = read_file(file);
    EXPECT_EQ(GetParam().entry(data), "") << file.lexically_relative(DREVAKOSH_FUZZ_DIR).string();
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusTest, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& target) { return std::string(target.param.name); });

}  // namespace
}  // namespace fuzz
