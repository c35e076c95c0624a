// Keys from the keyboard, the system keyboard (a phone's, through a hidden
// field) and the on-screen keys, queued as events for the program's waits;
// at the end, Enter or Space plays again.
Module.pageParts.keys = (function (shared) {
  'use strict';
  const controls = shared.elements.controls;
  const typing = shared.elements.typing;
  const keyboard = shared.elements.keyboard;
  const state = shared.state;
  const events = []; // key events the program has not taken yet
  let wake = null; // ends the program's wait for a key event
  let answeredAt = 0; // when the key that the next frame answers arrived
  let playAgain = () => {}; // what Enter or Space does at the end

  function push(event) {
    shared.reader.noteVisit();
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
        playAgain();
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
  keyboard.addEventListener('click', () => typing.focus());

  for (const button of controls.querySelectorAll('button')) {
    // A finger or a mouse on a button leaves the focus where it was, so an
    // open system keyboard stays open; the keyboard's Tab still reaches it.
    button.addEventListener('pointerdown', (e) => e.preventDefault());
    if (button.dataset.key !== undefined) {
      button.addEventListener('click', (e) => { if (!state.ended) pushKey(button.dataset.key, '', e); });
    }
  }

  return {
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
    // When the key that the frame now shown answers arrived (0: none), once.
    takeAnsweredAt() {
      const at = answeredAt;
      answeredAt = 0;
      return at;
    },
    // Keys typed before Play again are not the next run's.
    clear() { events.length = 0; },
    onPlayAgain(what) { playAgain = what; },
  };
})(Module.pageParts);
