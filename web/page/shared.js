// What the page's parts share: its elements, the link's parameters, the
// page's state for tests and benchmarks, and the picture's size, which the
// program gives at its start. The parts (blink, reader, links, size, keys,
// and the page that joins them) are inlined into the one page in that
// order; each adds itself to Module.pageParts.
Module.pageParts = (function () {
  'use strict';
  const byId = (id) => document.getElementById(id);
  const elements = {
    // The visible phase, and over it the hidden one, shown during the
    // hidden half of each blink by an animation the browser runs on its own.
    canvas: byId('screen'),
    blinkCanvas: byId('screen-blink'),
    frame: byId('frame'),
    stage: byId('stage'),
    controls: byId('controls'),
    lines: byId('lines'),
    typing: byId('typing'),
    again: byId('again'),
    copy: byId('copy'),
    notice: byId('notice'),
    hint: byId('hint'),
    ending: byId('ending'),
    spoken: byId('spoken'),
    keyboard: byId('keyboard'),
    failure: byId('failure'),
  };
  // Shown by the script: without it the page holds only the noscript line.
  elements.stage.hidden = false;
  // The page's state for tests and benchmarks: counts and the latest
  // values only, nothing that grows while the page is open.
  const state = (window.drevakosh = {
    frames: 0, firstFrameAt: 0, text: '', ended: false, answered: 0, latency: 0, layout: null,
  });
  return {
    elements,
    params: new URLSearchParams(location.search),
    state,
    // A finger, not a mouse: the system keyboard's button is shown.
    touch: matchMedia('(pointer: coarse)'),
    // The picture and its text area alone, in picture pixels, and the
    // border's width around the text area: set by the program's start.
    picture: { whole: null, textArea: null, border: 0 },
  };
})();
