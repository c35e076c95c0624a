// The page around the program: the canvas and its scale, the blink, key
// events from the keyboard, the system keyboard and the on-screen keys,
// copying the screen's text, and playing again. The program reaches these
// through Module.page (web/browser.cpp); window.drevakosh shows the page's
// state to tests and benchmarks.
Module.page = (function () {
  'use strict';
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const controls = document.getElementById('controls');
  const typing = document.getElementById('typing');
  const again = document.getElementById('again');
  const notice = document.getElementById('notice');
  const params = new URLSearchParams(location.search);
  const state = (window.drevakosh = { frames: 0, firstFrameAt: 0, text: '', ended: false, latencies: [] });

  let blinkPhaseMs = 1;
  let visible = null; // ImageData of the visible phase
  let hidden = null; // ImageData of the hidden phase, null when nothing blinks
  let blinkTimer = 0;
  const events = []; // key events the program has not taken yet
  let wake = null; // ends the program's wait for a key event
  let answeredAt = 0; // when the key that the next frame answers arrived

  // Whole-number scales in device pixels, the largest that fits; a fixed
  // one from ?scale=N. A window too small for one device pixel a pixel
  // gets the picture shrunk to fit, still without smoothing.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const room = document.documentElement;
    const roomWidth = room.clientWidth;
    const roomHeight = Math.max(room.clientHeight - controls.offsetHeight - notice.offsetHeight, 1);
    const fixed = parseInt(params.get('scale'), 10);
    const scale = fixed >= 1 ? fixed
      : Math.floor(Math.min((roomWidth * ratio) / canvas.width, (roomHeight * ratio) / canvas.height));
    const width = scale >= 1 ? (canvas.width * scale) / ratio
      : canvas.width * Math.min(roomWidth / canvas.width, roomHeight / canvas.height);
    canvas.style.width = width + 'px';
    canvas.style.height = (width * canvas.height) / canvas.width + 'px';
  }

  // Shows the phase of the blink that the page's clock is in, and comes
  // back at the next change while something blinks.
  function draw() {
    clearTimeout(blinkTimer);
    const now = performance.now();
    const hide = hidden !== null && Math.floor(now / blinkPhaseMs) % 2 === 1;
    context.putImageData(hide ? hidden : visible, 0, 0);
    canvas.dataset.blink = hide ? 'hidden' : 'visible';
    if (hidden !== null) blinkTimer = setTimeout(draw, blinkPhaseMs - (now % blinkPhaseMs) + 1);
  }

  function push(event) {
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

  window.addEventListener('keydown', (e) => {
    // An input method's keys come as text through the input field; the
    // system's own shortcuts (with Meta) stay the system's.
    if (e.isComposing || e.key === 'Process' || e.key === 'Unidentified' || e.metaKey) return;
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
  document.getElementById('keyboard').addEventListener('click', () => typing.focus());

  for (const button of controls.querySelectorAll('button')) {
    // Pressing a button leaves the focus where it was, so an open system
    // keyboard stays open.
    button.tabIndex = -1;
    button.addEventListener('pointerdown', (e) => e.preventDefault());
    if (button.dataset.key !== undefined) {
      button.addEventListener('click', (e) => pushKey(button.dataset.key, '', e));
    }
  }

  document.getElementById('copy').addEventListener('click', () => {
    const fallback = () => {
      const area = document.createElement('textarea');
      area.value = state.text;
      document.body.appendChild(area);
      area.select();
      document.execCommand('copy');
      area.remove();
    };
    if (navigator.clipboard) navigator.clipboard.writeText(state.text).catch(fallback);
    else fallback();
  });

  window.addEventListener('resize', layout);

  return {
    start(phaseMs) {
      blinkPhaseMs = phaseMs;
      layout();
    },
    addressKeys(into, size) {
      const keys = params.get('keys') || '';
      return stringToUTF8(keys, into, size);
    },
    showNotice(message) {
      notice.textContent = message;
      notice.hidden = false;
      layout();
    },
    present(visiblePtr, hiddenPtr, width, height, border, text) {
      const image = (at) => new ImageData(new Uint8ClampedArray(HEAPU8.subarray(at, at + width * height * 4)), width, height);
      visible = image(visiblePtr);
      hidden = hiddenPtr ? image(hiddenPtr) : null;
      document.body.style.background = '#' + border.toString(16).padStart(6, '0');
      state.text = text;
      state.frames++;
      draw();
      const answered = answeredAt;
      answeredAt = 0;
      requestAnimationFrame(() => {
        const paintedAt = performance.now();
        if (!state.firstFrameAt) state.firstFrameAt = paintedAt;
        if (answered) state.latencies.push(paintedAt - answered);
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
    playAgain() {
      state.ended = true;
      again.hidden = false;
      layout();
      return new Promise((resolve) => {
        again.onclick = () => {
          again.hidden = true;
          state.ended = false;
          events.length = 0;
          layout();
          resolve();
        };
      });
    },
  };
})();
