// The floor for the page's first frame: a wasm program, in a page built the
// same way as drevakosh.html, that paints one fill into a canvas of the
// same size and notes when that frame is painted.
#include <emscripten.h>

EM_JS(void, paint_one_fill, (), {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  context.fillStyle = '#0000aa';
  context.fillRect(0, 0, canvas.width, canvas.height);
  window.drevakosh = { frames: 1, firstFrameAt: 0 };
  requestAnimationFrame(() => { window.drevakosh.firstFrameAt = performance.now(); });
});

int main() {
  paint_one_fill();
  return 0;
}
