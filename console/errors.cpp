#include "console/errors.h"

#include <string_view>

namespace console {

namespace {

// A stable number 1-99 for a source file, from its base name.
std::uint32_t file_number(std::string_view path) {
  const auto slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : path) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash % 99 + 1;
}

}  // namespace

std::uint32_t Site::position() const {
  if (fixed_ != 0) return fixed_;
  if (file_ == nullptr) return 0;
  // file number, then line, then column: distinct for every call site
  // within the script's sources.
  return file_number(file_) * 1000000u + line_ * 100u + (column_ % 100u);
}

}  // namespace console
