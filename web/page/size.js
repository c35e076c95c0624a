// The picture's size and place: the largest that fits the room beside or
// below the keys, on the device's pixel grid, the border left out first
// where the whole does not fit.
Module.pageParts.size = (function (shared) {
  'use strict';
  const canvas = shared.elements.canvas;
  const blinkCanvas = shared.elements.blinkCanvas;
  const frame = shared.elements.frame;
  const stage = shared.elements.stage;
  const controls = shared.elements.controls;
  const lines = shared.elements.lines;
  const hint = shared.elements.hint;
  const ending = shared.elements.ending;
  const blink = shared.blink;
  const links = shared.links;
  const picture = shared.picture;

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
    for (const part of [picture.whole, picture.textArea]) {
      const most = Math.min(deviceWidth / part.width, deviceHeight / part.height);
      if (most >= 1) return { part, scale: dense ? most : Math.floor(most), tooSmall: false };
    }
    return { part: picture.textArea, scale: 1, tooSmall: true };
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
    for (const part of [picture.whole, picture.textArea]) {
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
    document.body.classList.toggle('fine', !shared.touch.matches);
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
      const shown = fitIn(fit.width, fit.height, ratio >= 2);
      linesWidth = devicePixels(shown.part.width * shown.scale, ratio) / ratio;
    }
    return { placement, deviceWidth: fit.width, deviceHeight: fit.height, linesHeight, linesWidth };
  }

  function layout() {
    if (!picture.whole) return; // until the program starts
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
    const scale = links.askedScale();
    if (scale !== null) {
      const largest = Math.max(1, ...rooms.map((r) => Math.floor(Math.min(r.deviceWidth / picture.textArea.width,
                                                                            r.deviceHeight / picture.textArea.height))));
      const used = scale >= 1 && scale <= largest;
      if (used) {
        for (const r of rooms) {
          const shown = fitFixed(r.deviceWidth, r.deviceHeight, scale);
          if (shown) { chosen = { room: r, shown }; break; }
        }
        // Only 1 can be too large: the page then scrolls.
        if (!chosen) chosen = { room: rooms[0], shown: { part: picture.textArea, scale: 1, tooSmall: true } };
      }
      links.scaleUsed(used, largest);
    } else {
      links.scaleUsed(true);
    }

    // Otherwise the placement that leaves the larger picture; below when
    // both are the same.
    if (!chosen) {
      for (const r of rooms) {
        const shown = fitIn(r.deviceWidth, r.deviceHeight, ratio >= 2);
        const size = shown.part.width * shown.scale;
        if (!chosen || size > chosen.size) chosen = { room: r, shown, size };
      }
    }

    const placed = chosen.room, shown = chosen.shown;
    roomWith(placed.placement, page, ratio);
    if (canvas.width !== shown.part.width || canvas.height !== shown.part.height) {
      for (const c of [canvas, blinkCanvas]) {
        c.width = shown.part.width;
        c.height = shown.part.height;
      }
      if (shared.state.frames) blink.drawPhases();
    }
    const width = devicePixels(shown.part.width * shown.scale, ratio) / ratio;
    const height = devicePixels(shown.part.height * shown.scale, ratio) / ratio;
    for (const c of [canvas, blinkCanvas]) {
      c.style.width = `${width}px`;
      c.style.height = `${height}px`;
    }
    lines.style.width = `${width}px`;
    lines.style.minHeight = `${placed.linesHeight}px`;
    document.body.classList.toggle('small', shown.tooSmall);
    // Centred, the picture may start between two pixels: moved onto the
    // nearer edge, so that no picture pixel loses a column or a row.
    frame.style.left = frame.style.top = '0px';
    const at = frame.getBoundingClientRect();
    const unit = snapUnit(ratio);
    const off = (edge) => (Math.round((edge * ratio) / unit) * unit - edge * ratio) / ratio;
    frame.style.left = `${off(at.left)}px`;
    frame.style.top = `${off(at.top)}px`;
    shared.state.layout = {
      placement: placed.placement, scale: shown.scale, border: shown.part === picture.whole, width, height,
    };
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
  if (shared.touch.addEventListener) shared.touch.addEventListener('change', layout);

  return { layout };
})(Module.pageParts);
