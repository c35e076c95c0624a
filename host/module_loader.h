// The real hand-over: opens a program module file, checks its header, and
// starts its code in place of the running program, handing it the console,
// the keyboard and the terminal as they are.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <string>

#include "console/module_format.h"
#include "console/program_control.h"
#include "host/hand_over.h"

namespace host {

// The code of a file error for the errno of a failed open, read or start.
// ENOENT is "file not found" here; the loader itself tells a missing
// directory on the way ("path not found") apart.
int file_error_code(int error_number);

// The terminal's side of a hand-over.
class HandOverSource {
 public:
  virtual ~HandOverSource() = default;
  // Shows the final frame and returns the terminal part of the hand-over:
  // original settings, original background, unread bytes, the queries still
  // unanswered, and in queued_keys the keys typed since the keyboard last
  // took any, as typed (before the lock state), an Esc the decoder held
  // among them. The session must stay usable afterwards: if the module then
  // fails to start, the error is reported on it.
  virtual HandOverRecord prepare_hand_over() = 0;
};

class ExecLoader : public console::ModuleLoader {
 public:
  struct Options {
    // Relative names are opened against this directory.
    int directory = AT_FDCWD;
    // Every x86-64 and arm64 processor has floating point in hardware.
    bool coprocessor_present = true;
    // Code and data above this are refused with 245; 0 means the default
    // (see default_module_memory_limit).
    std::uint64_t memory_limit = 0;
  };

  explicit ExecLoader(HandOverSource& terminal) : ExecLoader(terminal, Options{}) {}
  ExecLoader(HandOverSource& terminal, Options options) : terminal_(&terminal), options_(options) {}

  // Opens and checks the module named by path, then replaces the process
  // with its code. Comes back only by raising RuntimeError with the code of
  // what went wrong (the module file is closed by then).
  void hand_over(const std::string& path, const console::HandOverState& state) override;

 private:
  HandOverSource* terminal_;
  Options options_;
};

// The most code and data a module may have: the smaller of
// console::kDefaultModuleMemoryLimit and half the machine's physical
// memory. (Free memory is not asked: it changes from moment to moment and
// leaves out the page cache that the kernel gives back when needed.)
std::uint64_t default_module_memory_limit();

}  // namespace host
