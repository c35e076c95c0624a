#include "window/copies.h"

#include <cstdio>

namespace window {

std::string picture_file_name(const std::tm& local_time, int attempt) {
  char name[64];
  std::snprintf(name, sizeof name, "drevakosh-%04d%02d%02d-%02d%02d%02d", local_time.tm_year + 1900,
                local_time.tm_mon + 1, local_time.tm_mday, local_time.tm_hour, local_time.tm_min, local_time.tm_sec);
  std::string file = name;
  if (attempt > 1) file += "-" + std::to_string(attempt);
  return file + ".png";
}

}  // namespace window
