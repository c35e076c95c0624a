// std::source_location for clang before 15, whose libstdc++ headers leave it
// out: those compilers lack __builtin_source_location, though they have the
// older __builtin_FILE, __builtin_LINE and __builtin_COLUMN, which give the
// caller's place when used as default arguments. Force-included into the
// fuzzing build only (see the top-level CMakeLists.txt); with a newer clang
// or g++ the standard header is used and this file adds nothing.
#pragma once

#if __cplusplus > 201703L
#include <source_location>

#if !defined(__cpp_lib_source_location)
namespace std {

struct source_location {
  // constexpr rather than consteval: clang 14 rejects a consteval function
  // named in a default argument.
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           const char* function = __builtin_FUNCTION(),
                                           unsigned line = __builtin_LINE(),
                                           unsigned column = __builtin_COLUMN()) noexcept {
    source_location where;
    where.file_ = file;
    where.function_ = function;
    where.line_ = line;
    where.column_ = column;
    return where;
  }
  constexpr source_location() noexcept = default;
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr unsigned line() const noexcept { return line_; }
  constexpr unsigned column() const noexcept { return column_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  unsigned line_ = 0;
  unsigned column_ = 0;
};

}  // namespace std
#endif
#endif
