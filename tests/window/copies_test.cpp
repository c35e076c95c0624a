/*
 * Tests file names for saved pictures, built from a broken-down time and an attempt number, and
 * tests saving into a folder. A save never replaces an existing file, and it returns a message
 * that gives the path or the system's reason for failing.
 */
#include "window/copies.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace window {
namespace {

TEST(Copies, PictureNamesFromTheTimeAndTheAttempt) {
  std::tm time{};
  time.tm_year = 2024 - 1900;
  // tm_mon counts from zero, so 2 is March and gives 03; tm_year counts from 1900.
  time.tm_mon = 2;
  time.tm_mday = 9;
  time.tm_hour = 7;
  time.tm_min = 5;
  time.tm_sec = 3;
  // The first attempt has no suffix, and later attempts add "-N".
  EXPECT_EQ(picture_file_name(time, 1), "drevakosh-20240309-070503.png");
  EXPECT_EQ(picture_file_name(time, 2), "drevakosh-20240309-070503-2.png");
}

TEST(Copies, SavedPicturesNeverOverwriteAndSayWhereOrWhyNot) {
  // mkdtemp fills in the XXXXXX inside the string's own buffer. canonical then gives the folder
  // path used in the expected messages.
  std::string folder = std::filesystem::temp_directory_path() / "drevakosh-copies-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  folder = std::filesystem::canonical(folder);
  std::tm time{};
  time.tm_year = 2024 - 1900;
  time.tm_mday = 1;
  raster::Image picture(3, 2);
  picture.at(2, 1) = {0xAA, 0x55, 0};
  EXPECT_EQ(save_picture_file(picture, time, folder), "saved " + folder + "/drevakosh-20240101-000000.png");
  // The same second again: the next free name, the first file kept.
  EXPECT_EQ(save_picture_file(picture, time, folder), "saved " + folder + "/drevakosh-20240101-000000-2.png");
  // Both files must begin with the 8-byte PNG signature.
  for (const char* name : {"/drevakosh-20240101-000000.png", "/drevakosh-20240101-000000-2.png"}) {
    std::ifstream file(folder + name, std::ios::binary);
    std::string start(8, '\0');
    file.read(start.data(), 8);
    EXPECT_EQ(start, "\x89PNG\r\n\x1a\n") << name;
  }
  const std::string refused = save_picture_file(picture, time, folder + "/missing");
  // The failure message names only the file, followed by the system's error text.
  EXPECT_EQ(refused, "cannot save drevakosh-20240101-000000.png: No such file or directory");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace window
