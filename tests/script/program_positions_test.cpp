// Every call site of the script reports its own program position: the
// sources' file numbers must not collide.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "console/errors.h"

namespace {

TEST(ProgramPositions, ScriptSourcesHaveDistinctFileNumbers) {
  std::map<std::uint32_t, std::string> seen;
  int sources = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(DREVAKOSH_SOURCE_DIR) + "/script")) {
    const std::string name = entry.path().filename().string();
    const std::uint32_t number = console::source_file_number(name);
    const auto [where, fresh] = seen.emplace(number, name);
    EXPECT_TRUE(fresh) << name << " and " << where->second << " share the file number " << number;
    ++sources;
  }
  EXPECT_GT(sources, 8);
}

}  // namespace
