#include "console/errors.h"

#include <string_view>

namespace console {

std::uint32_t source_file_number(std::string_view path) {
  const auto slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : path) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash % 4000 + 1;
}

std::uint32_t Site::position() const {
  if (fixed_ != 0) return fixed_;
  if (file_ == nullptr) return 0;
  // File number, then line (below 10,000), then column: distinct for every
  // call site as long as the script's sources have distinct file numbers,
  // which a test checks.
  return source_file_number(file_) * 1000000u + (line_ % 10000u) * 100u + (column_ % 100u);
}

}  // namespace console
