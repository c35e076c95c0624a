// Stand-ins for two C++20 library features that some of the compilers this
// code is built with lack: std::source_location (missing from the
// WebAssembly toolchain's library, and from libstdc++ under clang before 15,
// which has no __builtin_source_location) and std::bit_cast. Where the
// library has them, the standard ones are used unchanged.
#pragma once

#include <version>

#if __has_include(<source_location>)
#include <source_location>
#endif

#if !defined(__cpp_lib_source_location)
namespace std {

// The caller's place, from the builtins that every compiler we use has;
// they give the caller's place when used as default arguments.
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

namespace console {

// The object representation of from, read as a To of the same size.
template <class To, class From>
  requires(sizeof(To) == sizeof(From))
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

}  // namespace console
