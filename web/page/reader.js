// What a screen reader hears and a copy holds: the screen's words in the
// live region (the program's one rule for them), the first visit's hint
// after them while it shows, and the screen's text for the clipboard.
Module.pageParts.reader = (function (shared) {
  'use strict';
  const hint = shared.elements.hint;
  const spoken = shared.elements.spoken;
  const copy = shared.elements.copy;
  const state = shared.state;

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
    hint.textContent = shared.touch.matches
      ? 'Tap Enter to start; each screen says which key it wants next.'
      : 'Press Enter to start; each screen says which key it wants next.';
    hint.hidden = false;
  }
  // A key, or the end: the hint has done its work.
  function noteVisit() {
    if (hint.hidden) return;
    hint.hidden = true;
    try { localStorage.setItem(kSeen, '1'); } catch (e) { /* a page without storage shows the line again */ }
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

  return {
    // A screen's text (for a copy) and words (for the live region); whether
    // it is the program's first screen, waited on before any key.
    show(text, words, firstScreen) {
      if (firstScreen && !hintOffered) offerHint();
      const said = hint.hidden ? words : `${words}${hint.textContent}`;
      if (spoken.textContent !== said) spoken.textContent = said;
      state.text = text;
    },
    noteVisit,
  };
})(Module.pageParts);
