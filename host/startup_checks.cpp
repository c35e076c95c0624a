#include "host/startup_checks.h"

#include <sys/utsname.h>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <cstdio>
#include <memory>
#include <new>

#include "console/screen.h"
#include "console/strings.h"

namespace host {

namespace {

// The hand-over runs the next module from memory (memfd_create), which
// Linux has had since 3.17: an older kernel is the "operating system too
// old" case.
bool kernel_recent_enough() {
  utsname name{};
  if (::uname(&name) != 0) return true;
  int major = 0;
  int minor = 0;
  if (std::sscanf(name.release, "%d.%d", &major, &minor) != 2) return true;
  return major > 3 || (major == 3 && minor >= 17);
}

// Room for the string space and the screen must be had before anything runs.
bool memory_available() {
  const std::size_t needed = console::kStringSpaceBytes + sizeof(console::Console);
  std::unique_ptr<char[]> room(new (std::nothrow) char[needed]);
  return room != nullptr;
}

// The build's processor baseline: on x86-64 the features every x86-64
// processor has, which the compiler may use anywhere. Read from the one
// CPUID leaf that tells them: in a virtual machine each CPUID costs
// microseconds, and the compiler's own feature survey asks a dozen.
bool processor_supported() {
#if defined(__x86_64__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (edx & bit_SSE2) != 0 && (edx & bit_CMOV) != 0;
#else
  return true;
#endif
}

}  // namespace

std::optional<std::string> startup_refusal() {
  if (!kernel_recent_enough()) return "Requires DOS 2/3.XX";
  if (!memory_available()) return "Program too big";
  // The program needs no math coprocessor, so "No 8087" is never given.
  if (!processor_supported()) return "No 80286/80386";
  return std::nullopt;
}

bool refuse_start() {
  const std::optional<std::string> refusal = startup_refusal();
  if (refusal) std::fputs(refusal->c_str(), stdout);
  return refusal.has_value();
}

}  // namespace host
