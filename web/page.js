// The page around the program: the canvas, its size and the place of the
// keys, the blink, key events from the keyboard, the system keyboard and the
// on-screen keys, the screen's text for screen readers and the clipboard,
// the notices, and playing again. The program reaches these through
// Module.page (web/browser.cpp); window.drevakosh shows the page's state to
// tests and benchmarks.
Module.page = (function () {
  'use strict';
  const byId = (id) => document.getElementById(id);
  // The visible phase, and over it the hidden one, shown during the hidden
  // half of each blink by an animation the browser runs on its own.
  const canvas = byId('screen');
  const blinkCanvas = byId('screen-blink');
  const frame = byId('frame');
  const stage = byId('stage');
  const controls = byId('controls');
  const lines = byId('lines');
  const typing = byId('typing');
  const again = byId('again');
  const copy = byId('copy');
  const notice = byId('notice');
  const hint = byId('hint');
  const ending = byId('ending');
  const spoken = byId('spoken');
  // Shown by the script: without it the page holds only the noscript line.
  stage.hidden = false;
  const params = new URLSearchParams(location.search);
  // The page's state for tests and benchmarks: counts and the latest values
  // only, nothing that grows while the page is open.
  const state = (window.drevakosh = {
    frames: 0, firstFrameAt: 0, text: '', ended: false, answered: 0, latency: 0, layout: null,
  });

  // The picture, and the text area alone: 16 pixels of border each side.
  const kWhole = { width: 752, height: 432 };
  const kTextArea = { width: 720, height: 400 };
  const kBorder = (kWhole.width - kTextArea.width) / 2;

  let started = false;
  let blinkPhaseMs = 1;
  let blinks = false; // the screen has a hidden phase
  let blinking = null; // the animation that shows the hidden phase
  const events = []; // key events the program has not taken yet
  let wake = null; // ends the program's wait for a key event
  let finish = null; // ends the wait for Play again
  let answeredAt = 0; // when the key that the next frame answers arrived
  const notices = { keys: '', scale: '' };

  // Both blink phases of the current screen as the program drew them,
  // whole; copied onto the two canvases once a screen (the text area alone
  // where the border is left out).
  const phases = [0, 1].map(() => {
    const phase = document.createElement('canvas');
    phase.width = kWhole.width;
    phase.height = kWhole.height;
    return phase;
  });

  // --- The page that cannot run -------------------------------------------

  function fail(sentence) {
    const failure = byId('failure');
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

  // --- Size and place -----------------------------------------------------

  // A finger, not a mouse: the system keyboard's button is shown.
  const touch = matchMedia('(pointer: coarse)');

  // The room of the page in CSS pixels. The visual viewport's height leaves
  // out a phone's soft keyboard; a pinch zoom does not change the picture.
  function room() {
    const root = document.documentElement;
    let height = root.clientHeight;
    const view = window.visualViewport;
    if (view && Math.abs(view.scale - 1) < 0.01) height = Math.min(height, view.height);
    return { width: root.clientWidth, height };
  }

  // The part of the picture shown and its scale in device pixels per
  // picture pixel, for a room in device pixels. Each picture pixel covers at
  // least one device pixel: where the whole picture does not fit, the border
  // is left out first (the page's background keeps its colour around the
  // text area). Whole-number scales, but on dense screens (two device
  // pixels a CSS pixel and more) any scale from 1 up, where a pixel's
  // unevenness of one device pixel cannot be seen.
  function fitIn(deviceWidth, deviceHeight, dense) {
    for (const part of [kWhole, kTextArea]) {
      const most = Math.min(deviceWidth / part.width, deviceHeight / part.height);
      if (most >= 1) return { part, scale: dense ? most : Math.floor(most), tooSmall: false };
    }
    return { part: kTextArea, scale: 1, tooSmall: true };
  }

  // The browser places boxes on whole CSS pixels where a CSS pixel is a
  // whole number of device pixels, else on whole device pixels: the
  // picture's size and place keep to the same grid, so that none of its
  // pixels is moved or resized by a rounding.
  const snapUnit = (ratio) => (Number.isInteger(ratio) ? ratio : 1);
  // A length in device pixels down to that grid, kept from losing a unit to
  // a rounding error.
  const devicePixels = (length, ratio) => Math.floor(length / snapUnit(ratio) + 1e-6) * snapUnit(ratio);

  // A fixed whole-number scale, when the room holds it.
  function fitFixed(deviceWidth, deviceHeight, scale) {
    for (const part of [kWhole, kTextArea]) {
      if (part.width * scale <= deviceWidth && part.height * scale <= deviceHeight) return { part, scale, tooSmall: false };
    }
    return null;
  }

  // The room the picture has with the keys below it or beside it: the
  // controls and the lines under the picture measured as laid out there,
  // with Play again and the end's line in place, so that the end keeps the
  // picture's size.
  function roomWith(placement, page, ratio) {
    stage.className = placement;
    document.body.classList.toggle('fine', !touch.matches);
    if (placement === 'beside') {
      const rows = Math.max(1, Math.floor((page.height - 16 + 6) / 50));
      controls.style.gridTemplateRows = `repeat(${rows}, auto)`;
    }
    const box = controls.getBoundingClientRect();
    const width = placement === 'below' ? page.width : page.width - box.width;
    // The lines wrap at the picture's width: measured at the room's width
    // first, then at the width of the picture that leaves.
    let linesHeight = 0, fit = null, linesWidth = width;
    for (let pass = 0; pass < 2; pass++) {
      lines.style.width = `${Math.max(linesWidth, 1)}px`;
      linesHeight = lines.offsetHeight;
      const height = (placement === 'below' ? page.height - box.height : page.height) - linesHeight;
      fit = { width: Math.max(width, 0) * ratio, height: Math.max(height, 0) * ratio };
      const picture = fitIn(fit.width, fit.height, ratio >= 2);
      linesWidth = devicePixels(picture.part.width * picture.scale, ratio) / ratio;
    }
    return { placement, deviceWidth: fit.width, deviceHeight: fit.height, linesHeight, linesWidth };
  }

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const page = room();
    // Measured as the end shows them: the end's line in place of the first
    // one, Play again taking its place (it is only invisible until then).
    const hintShown = !hint.hidden, endingShown = !ending.hidden;
    hint.hidden = true;
    ending.hidden = false;
    lines.style.minHeight = '';
    const rooms = ['below', 'beside'].map((placement) => roomWith(placement, page, ratio));
    hint.hidden = !hintShown;
    ending.hidden = !endingShown;

    // ?scale=N: a whole number from 1 to the largest the window holds.
    let chosen = null;
    const asked = params.get('scale');
    if (asked !== null && asked !== '') {
      const largest = Math.max(1, ...rooms.map((r) => Math.floor(Math.min(r.deviceWidth / kTextArea.width,
                                                                            r.deviceHeight / kTextArea.height))));
      const scale = /^\d+$/.test(asked) ? Number(asked) : NaN;
      if (scale >= 1 && scale <= largest) {
        for (const r of rooms) {
          const picture = fitFixed(r.deviceWidth, r.deviceHeight, scale);
          if (picture) { chosen = { room: r, picture }; break; }
        }
        // Only 1 can be too large: the page then scrolls.
        if (!chosen) chosen = { room: rooms[0], picture: { part: kTextArea, scale: 1, tooSmall: true } };
        notices.scale = '';
      } else {
        const holds = largest === 1 ? 'only the scale 1' : `the scales 1 to ${largest}`;
        notices.scale = `scale=${asked} not used: this window holds ${holds} ` +
          '(device pixels per picture pixel); the picture takes the largest that fits.';
      }
    } else {
      notices.scale = '';
    }
    showNotices();

    // Otherwise the placement that leaves the larger picture; below when
    // both are the same.
    if (!chosen) {
      for (const r of rooms) {
        const picture = fitIn(r.deviceWidth, r.deviceHeight, ratio >= 2);
        const size = picture.part.width * picture.scale;
        if (!chosen || size > chosen.size) chosen = { room: r, picture, size };
      }
    }

    const placed = chosen.room, picture = chosen.picture;
    roomWith(placed.placement, page, ratio);
    if (canvas.width !== picture.part.width) {
      for (const shown of [canvas, blinkCanvas]) {
        shown.width = picture.part.width;
        shown.height = picture.part.height;
      }
      if (state.frames) drawPhases();
    }
    const width = devicePixels(picture.part.width * picture.scale, ratio) / ratio;
    const height = devicePixels(picture.part.height * picture.scale, ratio) / ratio;
    for (const shown of [canvas, blinkCanvas]) {
      shown.style.width = `${width}px`;
      shown.style.height = `${height}px`;
    }
    lines.style.width = `${width}px`;
    lines.style.minHeight = `${placed.linesHeight}px`;
    document.body.classList.toggle('small', picture.tooSmall);
    // Centred, the picture may start between two pixels: moved onto the
    // nearer edge, so that no picture pixel loses a column or a row.
    frame.style.left = frame.style.top = '0px';
    const at = frame.getBoundingClientRect();
    const unit = snapUnit(ratio);
    const off = (edge) => (Math.round((edge * ratio) / unit) * unit - edge * ratio) / ratio;
    frame.style.left = `${off(at.left)}px`;
    frame.style.top = `${off(at.top)}px`;
    state.layout = { placement: placed.placement, scale: picture.scale, border: picture.part === kWhole, width, height };
  }

  function showNotices() {
    const text = [notices.keys, notices.scale].filter(Boolean).join('\n');
    if (notice.textContent !== text) notice.textContent = text;
    notice.style.whiteSpace = 'pre-line';
    notice.hidden = text === '';
  }

  // Zoom and moves between screens change the device pixel ratio; a
  // phone's soft keyboard changes the visual viewport.
  function followRatio() {
    const query = matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
    if (!query.addEventListener) return;
    query.addEventListener('change', () => { layout(); followRatio(); }, { once: true });
  }
  followRatio();
  window.addEventListener('resize', layout);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', layout);
  if (touch.addEventListener) touch.addEventListener('change', layout);

  // --- The blink ------------------------------------------------------------

  // The phase the page's clock is in: 0 visible, 1 hidden. The blink's
  // animation runs by the same clock, from the page's time origin.
  function phaseNow() {
    return blinks && Math.floor(performance.now() / blinkPhaseMs) % 2 === 1 ? 1 : 0;
  }
  state.phase = () => (phaseNow() ? 'hidden' : 'visible');

  // Copies the screen's phases onto the canvases. While something blinks,
  // the hidden phase's canvas is shown every other blink phase by an
  // animation of its opacity: the browser switches it without the page's
  // script, and not at all in a tab that is not seen.
  function drawPhases() {
    const offset = canvas.width === kWhole.width ? 0 : -kBorder;
    canvas.getContext('2d').drawImage(phases[0], offset, offset);
    if (blinks) blinkCanvas.getContext('2d').drawImage(phases[1], offset, offset);
    blinkCanvas.hidden = !blinks;
    if (blinks && !blinking) {
      blinking = blinkCanvas.animate([{ opacity: 0 }, { opacity: 1 }],
                                     { duration: 2 * blinkPhaseMs, iterations: Infinity, easing: 'steps(2, jump-none)' });
      blinking.startTime = 0;
    } else if (!blinks && blinking) {
      blinking.cancel();
      blinking = null;
    }
  }

  // --- The first visit's hint ---------------------------------------------

  // Shown on a first visit over the program's first screen only, waited on
  // before any key (not where a link's keys went past it): what that screen
  // wants.
  const kSeen = 'drevakosh.seen';
  function firstVisit() {
    try { return !localStorage.getItem(kSeen); } catch (e) { return true; }
  }
  let hintOffered = false;
  function offerHint() {
    hintOffered = true;
    if (!firstVisit()) return;
    hint.textContent = touch.matches
      ? 'Tap Enter to start; each screen says which key it wants next.'
      : 'Press Enter to start; each screen says which key it wants next.';
    hint.hidden = false;
  }
  function noteVisit() {
    if (hint.hidden) return;
    hint.hidden = true;
    try { localStorage.setItem(kSeen, '1'); } catch (e) { /* a page without storage shows the line again */ }
  }

  // --- Keys -----------------------------------------------------------------

  function push(event) {
    noteVisit();
    events.push(event);
    if (wake) {
      const resume = wake;
      wake = null;
      resume();
    }
  }

  function pushKey(key, code, e) {
    push({
      key, code, text: '',
      ctrl: e.ctrlKey, alt: e.altKey, shift: e.shiftKey,
      caps: !!(e.getModifierState && e.getModifierState('CapsLock')),
      at: e.timeStamp,
    });
  }

  const activates = (key) => key === 'Enter' || key === ' ';

  window.addEventListener('keydown', (e) => {
    // An input method's keys come as text through the input field; the
    // system's own shortcuts (with Meta) stay the system's, and Tab moves
    // between the buttons.
    if (e.isComposing || e.key === 'Process' || e.key === 'Unidentified' || e.metaKey) return;
    if (e.key === 'Tab') return;
    // Enter and Space press the button that has the focus.
    if (activates(e.key) && e.target instanceof HTMLButtonElement) return;
    if (state.ended) {
      // At the end, Enter or Space plays again.
      if (activates(e.key) && !e.repeat && !e.ctrlKey && !e.altKey) {
        e.preventDefault();
        playAgainNow();
      }
      return;
    }
    // The browser keeps Alt and the function keys; the program still gets
    // its code 0 for them.
    if (!e.altKey && !/^F\d+$/.test(e.key)) e.preventDefault();
    pushKey(e.key, e.code, e);
  });

  // The system keyboard types into a hidden field: what the field gains is
  // typed text, what it loses is Backspace.
  let typed = '';
  function takeTyped(e) {
    const now = typing.value;
    let same = 0;
    while (same < typed.length && same < now.length && typed[same] === now[same]) same++;
    for (let i = same; i < typed.length; i++) pushKey('Backspace', '', e);
    for (const character of now.slice(same)) {
      push({ key: '', code: '', text: character, ctrl: false, alt: false, shift: false, caps: false, at: e.timeStamp });
    }
    typed = now;
    if (!e.isComposing && typed.length > 32) typing.value = typed = '';
  }
  typing.addEventListener('input', takeTyped);
  typing.addEventListener('compositionend', () => { typing.value = typed = ''; });
  byId('keyboard').addEventListener('click', () => typing.focus());

  for (const button of controls.querySelectorAll('button')) {
    // A finger or a mouse on a button leaves the focus where it was, so an
    // open system keyboard stays open; the keyboard's Tab still reaches it.
    button.addEventListener('pointerdown', (e) => e.preventDefault());
    if (button.dataset.key !== undefined) {
      button.addEventListener('click', (e) => { if (!state.ended) pushKey(button.dataset.key, '', e); });
    }
  }

  let copiedTimer = 0;
  copy.addEventListener('click', () => {
    const done = () => {
      copy.style.minWidth = `${copy.offsetWidth}px`;
      copy.textContent = 'Copied';
      clearTimeout(copiedTimer);
      copiedTimer = setTimeout(() => { copy.textContent = 'Copy screen text'; }, 2000);
    };
    const fallback = () => {
      const focused = document.activeElement;
      const area = document.createElement('textarea');
      area.value = state.text;
      document.body.appendChild(area);
      area.select();
      const copied = document.execCommand('copy');
      area.remove();
      if (focused && focused.focus) focused.focus({ preventScroll: true });
      if (copied) done();
    };
    if (navigator.clipboard) navigator.clipboard.writeText(state.text).then(done, fallback);
    else fallback();
  });

  function playAgainNow() {
    if (!finish) return;
    const resume = finish;
    finish = null;
    again.classList.add('waiting');
    ending.hidden = true;
    state.ended = false;
    events.length = 0;
    resume();
  }
  again.addEventListener('click', playAgainNow);

  return {
    start(phaseMs) {
      started = true;
      blinkPhaseMs = phaseMs;
      layout();
    },
    // Copies the whole list into the program's buffer when it has room, and
    // tells its length in bytes either way.
    addressKeys(into, size) {
      const keys = params.get('keys') || '';
      const length = lengthBytesUTF8(keys);
      if (length < size) stringToUTF8(keys, into, size);
      return length;
    },
    showNotice(message) {
      notices.keys = message;
      layout();
    },
    // A frame in both blink phases; the screen's text (for a copy) and its
    // words (the program's one rule for them, for the live region, with the
    // hint after them while it shows); whether this is the program's first
    // screen, waited on before any key.
    show(visibleAt, hiddenAt, width, height, border, text, words, firstScreen) {
      const bytes = width * height * 4;
      const put = (phase, at) => phases[phase].getContext('2d').putImageData(
        new ImageData(new Uint8ClampedArray(HEAPU8.buffer, at, bytes), width, height), 0, 0);
      put(0, visibleAt);
      blinks = hiddenAt !== 0;
      if (blinks) put(1, hiddenAt);
      document.body.style.background = '#' + border.toString(16).padStart(6, '0');
      if (firstScreen && !hintOffered) offerHint();
      const said = hint.hidden ? words : `${words}${hint.textContent}`;
      if (spoken.textContent !== said) spoken.textContent = said;
      state.text = text;
      state.frames++;
      drawPhases();
      const answered = answeredAt;
      answeredAt = 0;
      requestAnimationFrame(() => {
        const paintedAt = performance.now();
        if (!state.firstFrameAt) state.firstFrameAt = paintedAt;
        if (answered) {
          state.latency = paintedAt - answered;
          state.answered++;
        }
      });
    },
    nextKeyEvent() {
      return events.length ? Promise.resolve() : new Promise((resolve) => { wake = resolve; });
    },
    takeKeyEvent(key, code, text, size) {
      const event = events.shift();
      if (!event) return -1;
      stringToUTF8(event.key, key, size);
      stringToUTF8(event.code, code, size);
      stringToUTF8(event.text, text, size);
      if (!answeredAt) answeredAt = event.at;
      return (event.ctrl ? 1 : 0) | (event.alt ? 2 : 0) | (event.shift ? 4 : 0) | (event.caps ? 8 : 0);
    },
    secondsSinceMidnight() {
      const d = new Date();
      return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
    },
    playAgain(words) {
      state.ended = true;
      again.classList.remove('waiting');
      ending.textContent = words;
      ending.hidden = false;
      noteVisit();
      // The keyboard's next Enter or Space plays again, wherever the focus was.
      if (document.activeElement === document.body || document.activeElement === null) {
        again.focus({ preventScroll: true });
      }
      return new Promise((resolve) => { finish = resolve; });
    },
  };
})();
