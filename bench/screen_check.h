// A terminal emulator fed with a renderer's bytes, to make sure that the
// bytes counted really draw the frames.
#pragma once

#include <string_view>

#include "console/screen.h"
#include "session/interpreter.h"
#include "terminal/renderer.h"

namespace bench {

class ScreenCheck {
 public:
  // 256: colours are expected as the 256-colour entries of nearest_256;
  // 24-bit: as the palette's exact values.
  explicit ScreenCheck(terminal::ColourMode colours);

  void feed(std::string_view bytes);
  // How many of the emulator's 80 x 25 cells do not show the frame: the
  // glyph, the background, and for non-blank cells the foreground and the
  // blink attribute.
  int differing_cells(const console::Console& frame) const;

 private:
  terminal::ColourMode colours_;
  session::InterpreterEvents events_;  // none heard
  session::Interpreter interpreter_;
};

}  // namespace bench
