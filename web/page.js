// The page around the program, joined from its parts (web/page/: shared,
// blink, reader, links, size, keys): what the program reaches through
// Module.page (web/browser.cpp), the page that cannot run, and playing
// again. window.drevakosh shows the page's state to tests and benchmarks.
Module.page = (function (shared) {
  'use strict';
  const stage = shared.elements.stage;
  const failure = shared.elements.failure;
  const again = shared.elements.again;
  const ending = shared.elements.ending;
  const blink = shared.blink;
  const reader = shared.reader;
  const links = shared.links;
  const size = shared.size;
  const keys = shared.keys;
  const state = shared.state;
  let started = false;
  let finish = null; // ends the wait for Play again

  function fail(sentence) {
    failure.textContent = sentence;
    failure.hidden = false;
    stage.hidden = true;
  }

  Module.onAbort = (what) => {
    console.error(what);
    fail(started
      ? 'The game stopped on a fault inside the page. Reload the page to play again.'
      : 'This browser did not run the WebAssembly that plays the game (it is turned off, blocked on this site, ' +
        'or failed to load), so the game cannot start here.');
  };

  function playAgainNow() {
    if (!finish) return;
    const resume = finish;
    finish = null;
    again.classList.add('waiting');
    ending.hidden = true;
    state.ended = false;
    keys.clear();
    resume();
  }
  again.addEventListener('click', playAgainNow);
  keys.onPlayAgain(playAgainNow);

  return {
    // The blink's phase length, the picture's size and its border's width,
    // all in the program's numbers.
    start(phaseMs, width, height, border) {
      started = true;
      shared.picture.whole = { width, height };
      shared.picture.textArea = { width: width - 2 * border, height: height - 2 * border };
      shared.picture.border = border;
      blink.start(phaseMs);
      size.layout();
    },
    addressKeys: links.addressKeys,
    showNotice(message) {
      links.keysNotice(message);
      size.layout();
    },
    // A frame in both blink phases; the screen's text (for a copy) and its
    // words (the program's one rule for them, for the live region, with the
    // hint after them while it shows); whether this is the program's first
    // screen, waited on before any key.
    show(visibleAt, hiddenAt, width, height, border, text, words, firstScreen) {
      document.body.style.background = '#' + border.toString(16).padStart(6, '0');
      reader.show(text, words, firstScreen);
      state.frames++;
      blink.show(visibleAt, hiddenAt, width, height);
      const answered = keys.takeAnsweredAt();
      requestAnimationFrame(() => {
        const paintedAt = performance.now();
        if (!state.firstFrameAt) state.firstFrameAt = paintedAt;
        if (answered) {
          state.latency = paintedAt - answered;
          state.answered++;
        }
      });
    },
    nextKeyEvent: keys.nextKeyEvent,
    takeKeyEvent: keys.takeKeyEvent,
    secondsSinceMidnight() {
      const d = new Date();
      return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
    },
    playAgain(words) {
      state.ended = true;
      again.classList.remove('waiting');
      ending.textContent = words;
      ending.hidden = false;
      reader.noteVisit();
      // The keyboard's next Enter or Space plays again, wherever the focus was.
      if (document.activeElement === document.body || document.activeElement === null) {
        again.focus({ preventScroll: true });
      }
      return new Promise((resolve) => { finish = resolve; });
    },
  };
})(Module.pageParts);
