// What a link may ask: ?keys= (keys listed for the program) and ?scale=
// (the picture's scale), and the notices that say what was not used.
Module.pageParts.links = (function (shared) {
  'use strict';
  const notice = shared.elements.notice;
  const notices = { keys: '', scale: '' };

  function showNotices() {
    const text = [notices.keys, notices.scale].filter(Boolean).join('\n');
    if (notice.textContent !== text) notice.textContent = text;
    notice.style.whiteSpace = 'pre-line';
    notice.hidden = text === '';
  }

  return {
    // Copies the whole list into the program's buffer when it has room, and
    // tells its length in bytes either way.
    addressKeys(into, size) {
      const keys = shared.params.get('keys') || '';
      const length = lengthBytesUTF8(keys);
      if (length < size) stringToUTF8(keys, into, size);
      return length;
    },
    // The program's word on the listed keys (empty when all were used),
    // shown with the next layout.
    keysNotice(message) {
      notices.keys = message;
    },
    // ?scale=: null when the link asks for none, else the whole number asked
    // (NaN when it is no whole number).
    askedScale() {
      const asked = shared.params.get('scale');
      if (asked === null || asked === '') return null;
      return /^\d+$/.test(asked) ? Number(asked) : NaN;
    },
    // Whether the scale asked was used; when not, says why and what this
    // window holds. The notices are shown from here: after the layout has
    // measured the room, before it places the picture.
    scaleUsed(used, largest) {
      if (used) {
        notices.scale = '';
      } else {
        const holds = largest === 1 ? 'only the scale 1' : `the scales 1 to ${largest}`;
        notices.scale = `scale=${shared.params.get('scale')} not used: this window holds ${holds} ` +
          '(device pixels per picture pixel); the picture takes the largest that fits.';
      }
      showNotices();
    },
  };
})(Module.pageParts);
