/*
 * Saves a picture as a PNG without ever overwriting a file. The picture is encoded once, then
 * names built from the local time are tried with a growing suffix until one can be created
 * exclusively.
 */
#include "window/copies.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "png/png_writer.h"

namespace window {

namespace {

// Writes bytes to a new file; false, with errno set, when the file exists
// or cannot be written.
bool write_new_file(const std::string& path, const std::string& bytes) {
  // The "x" mode makes fopen fail with EEXIST when the file already exists.
  std::FILE* file = std::fopen(path.c_str(), "wbx");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Keeps fwrite's errno, because fclose may change it.
  const int write_errno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written) errno = write_errno;
  return written && closed;
}

}  // namespace

std::string picture_file_name(const std::tm& local_time, int attempt) {
  char name[64];
  // tm_year counts from 1900 and tm_mon counts from 0, hence the offsets.
  std::snprintf(name, sizeof name, "drevakosh-%04d%02d%02d-%02d%02d%02d", local_time.tm_year + 1900,
                local_time.tm_mon + 1, local_time.tm_mday, local_time.tm_hour, local_time.tm_min, local_time.tm_sec);
  std::string file = name;
  // The first attempt has no suffix; attempt 3 adds "-3".
  if (attempt > 1) file += "-" + std::to_string(attempt);
  return file + ".png";
}

std::string save_picture_file(const raster::Image& picture, const std::tm& local_time, const std::string& folder) {
  std::string bytes;
  try {
    bytes = png::encode_png(picture);
  } catch (const png::PngError& e) {
    return std::string("cannot save: ") + e.what();
  }
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const std::string name = picture_file_name(local_time, attempt);
    const std::string path = folder + "/" + name;
    if (write_new_file(path, bytes)) {
      std::error_code ignored;
      // On failure this gives an empty path, and the message then uses the path as it was built.
      const std::filesystem::path where = std::filesystem::weakly_canonical(path, ignored);
      return "saved " + (where.empty() ? path : where.string());
    }
    // Only a name that is already taken moves on to the next attempt. Any other error ends the
    // save.
    if (errno != EEXIST) return "cannot save " + name + ": " + std::strerror(errno);
  }
  return "cannot save: too many pictures this second";
}

}  // namespace window
