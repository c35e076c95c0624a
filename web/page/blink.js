// The blink: both phases of the current screen as the program drew them,
// and the hidden one shown over the visible one every other blink phase.
Module.pageParts.blink = (function (shared) {
  'use strict';
  const canvas = shared.elements.canvas;
  const blinkCanvas = shared.elements.blinkCanvas;
  let phaseMs = 1;
  let blinks = false; // the screen has a hidden phase
  let blinking = null; // the animation that shows the hidden phase
  // Whole; copied onto the two canvases once a screen (the text area alone
  // where the border is left out).
  let phases = [];

  // The phase the page's clock is in: 0 visible, 1 hidden. The blink's
  // animation runs by the same clock, from the page's time origin.
  function phaseNow() {
    return blinks && Math.floor(performance.now() / phaseMs) % 2 === 1 ? 1 : 0;
  }
  shared.state.phase = () => (phaseNow() ? 'hidden' : 'visible');

  // Copies the screen's phases onto the canvases. While something blinks,
  // the hidden phase's canvas is shown every other blink phase by an
  // animation of its opacity: the browser switches it without the page's
  // script, and not at all in a tab that is not seen.
  function drawPhases() {
    const offset = canvas.width === shared.picture.whole.width ? 0 : -shared.picture.border;
    canvas.getContext('2d').drawImage(phases[0], offset, offset);
    if (blinks) blinkCanvas.getContext('2d').drawImage(phases[1], offset, offset);
    blinkCanvas.hidden = !blinks;
    if (blinks && !blinking) {
      blinking = blinkCanvas.animate([{ opacity: 0 }, { opacity: 1 }],
                                     { duration: 2 * phaseMs, iterations: Infinity, easing: 'steps(2, jump-none)' });
      blinking.startTime = 0;
    } else if (!blinks && blinking) {
      blinking.cancel();
      blinking = null;
    }
  }

  return {
    // The length of a phase and the picture's size, at the program's start.
    start(blinkPhaseMs) {
      phaseMs = blinkPhaseMs;
      phases = [0, 1].map(() => {
        const phase = document.createElement('canvas');
        phase.width = shared.picture.whole.width;
        phase.height = shared.picture.whole.height;
        return phase;
      });
    },
    // A frame's phases, as RGBA pixels in the program's memory (the hidden
    // one at 0 when nothing blinks), drawn onto the canvases.
    show(visibleAt, hiddenAt, width, height) {
      const bytes = width * height * 4;
      const put = (phase, at) => phases[phase].getContext('2d').putImageData(
        new ImageData(new Uint8ClampedArray(HEAPU8.buffer, at, bytes), width, height), 0, 0);
      put(0, visibleAt);
      blinks = hiddenAt !== 0;
      if (blinks) put(1, hiddenAt);
      drawPhases();
    },
    drawPhases,
  };
})(Module.pageParts);
