#include "terminal/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace terminal {
namespace {

bool has_string(const char* name) {
  // tigetstr takes a char*; it does not write through it.
  const char* value = tigetstr(const_cast<char*>(name));
  return value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != '\0';
}

}  // namespace

std::optional<TerminfoEntry> read_terminfo(const char* term) {
  if (term == nullptr || *term == '\0') return std::nullopt;
  // The library keeps the entry it reads as its current terminal; the one
  // before (none in this program) is put back afterwards.
  TERMINAL* const before = cur_term;
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != OK || status != 1) {
    set_curterm(before);
    return std::nullopt;
  }
  const int colours = tigetnum(const_cast<char*>("colors"));
  // In member order: term.h names its capabilities as macros, one of them
  // the same as a member here.
  const TerminfoEntry entry{colours > 0 ? colours : 0,
                            tigetflag(const_cast<char*>("bce")) > 0,
                            has_string("ech"),
                            has_string("civis") && has_string("cnorm"),
                            has_string("hpa"),
                            has_string("vpa")};
  TERMINAL* const read = set_curterm(before);
  del_curterm(read);
  return entry;
}

}  // namespace terminal
