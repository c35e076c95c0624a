// The one error condition of the runtime: a code and the program position
// of the statement that raised it. Nothing in the script catches it; it
// travels to the single place that reports it and ends the program.
#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

#include "console/compat.h"

namespace console {

// Error codes raised by the runtime.
namespace code {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kDivisionByZero = 11;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kStringTooLong = 15;
// File errors, as the hand-over reports them.
inline constexpr int kBadFileAccess = 51;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceFailure = 57;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kBadDrive = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDriveNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kRenameAcrossDisks = 74;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
inline constexpr int kModuleIdentity = 203;
inline constexpr int kModuleMismatch = 204;
inline constexpr int kModuleVersion = 205;
inline constexpr int kNotAModule = 206;
inline constexpr int kModuleTooBig = 245;
}  // namespace code

// A call site of the script. Its program position is fixed for the build:
// derived from the source file and the place in it, or given explicitly
// where a position is part of the program's outside behaviour.
class Site {
 public:
  // Implicit, so that a parameter "Site site = std::source_location::current()"
  // takes the caller's place.
  constexpr Site(std::source_location where)  // NOLINT(google-explicit-constructor)
      : file_(where.file_name()), line_(where.line()), column_(where.column()) {}
  static constexpr Site fixed(std::uint32_t position) { return Site(position); }
  constexpr Site() = default;

  std::uint32_t position() const;
  bool known() const { return file_ != nullptr || fixed_ != 0; }

 private:
  constexpr explicit Site(std::uint32_t position) : fixed_(position) {}

  const char* file_ = nullptr;
  std::uint32_t line_ = 0;
  std::uint32_t column_ = 0;
  std::uint32_t fixed_ = 0;  // 0 => derived from file, line and column
};

// The number 1-4000 that program positions of a source file start from,
// taken from its base name.
std::uint32_t source_file_number(std::string_view path);

class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(int error_code, Site site = {}) : code_(error_code), site_(site) {}
  int code() const { return code_; }
  std::uint32_t position() const { return site_.position(); }
  const Site& site() const { return site_; }
  // Gives the error the statement's site unless it already has one.
  void locate_at(Site site) {
    if (!site_.known()) site_ = site;
  }
  const char* what() const noexcept override { return "run-time error"; }

 private:
  int code_;
  Site site_;
};

[[noreturn]] inline void raise_error(int error_code, Site site = {}) { throw RuntimeError(error_code, site); }

// Runs one operation of a statement; an error it raises without a site of
// its own is given the statement's.
template <class Operation>
decltype(auto) at_site(Site site, Operation&& operation) {
  try {
    return operation();
  } catch (RuntimeError& error) {
    error.locate_at(site);
    throw;
  }
}

// Thrown by end_program (and at the end of keyboard input) to leave the
// script; the entry catches it and ends the process with status 0.
struct ProgramEnd {};

}  // namespace console
