#include "window/copies.h"

#include <gtest/gtest.h>

#include <string>

namespace window {
namespace {

TEST(Copies, PictureNamesFromTheTimeAndTheAttempt) {
  std::tm time{};
  time.tm_year = 2024 - 1900;
  time.tm_mon = 2;
  time.tm_mday = 9;
  time.tm_hour = 7;
  time.tm_min = 5;
  time.tm_sec = 3;
  EXPECT_EQ(picture_file_name(time, 1), "drevakosh-20240309-070503.png");
  EXPECT_EQ(picture_file_name(time, 2), "drevakosh-20240309-070503-2.png");
}

}  // namespace
}  // namespace window
