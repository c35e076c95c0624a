// The page in headless Chromium: its pictures against drevakosh-capture's
// for the same keys, pixel for pixel, in the canvas and on the screen at the
// sizes of laptops, desktops and phones; the story path played with key
// events to its end and Play again; N and Q; a tap on an on-screen key; the
// keyboard alone; what a screen reader gets; the links' ?keys= and ?scale=
// and what is refused; the screen's text copied to the clipboard; a browser
// without WebAssembly.
//
//   node page_test.js --page build-web/drevakosh.html \
//        --capture build/drevakosh-capture --out build-web/page-test
//
// A picture that differs is saved as <name>-page.png and <name>-capture.png
// in the --out folder, and the count of differing pixels is printed.
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');
const { Browser } = require('./cdp');
const { readPng, writePng } = require('./png');

function option(name) {
  const at = process.argv.indexOf(name);
  if (at < 0 || at + 1 >= process.argv.length) throw new Error(`${name} is needed`);
  return path.resolve(process.argv[at + 1]);
}
const pagePath = option('--page');
const capturePath = option('--capture');
const out = option('--out');
fs.mkdirSync(out, { recursive: true });

const enters = (n) => '<enter>'.repeat(n);
// The story path: Y at the menu, three introduction pages, 36 dialogue
// lines and the two closing screens, each one key.
const kStory = '<enter><enter>Y' + enters(41);

// How many keys a list in the capture notation holds.
function keyCount(notation) {
  return (notation.match(/<<>|<[a-z0-9-]+>|[^]/giu) || []).length;
}

function pageUrl(keys, extra = '') {
  const url = pathToFileURL(pagePath);
  if (keys) url.search = `?keys=${encodeURIComponent(keys)}${extra}`;
  else if (extra) url.search = `?${extra.replace(/^&/, '')}`;
  return url.href;
}

// The capture tool's picture for the arguments, in the blink phase the
// page showed.
function capture(name, args, phase) {
  const file = path.join(out, `${name}-capture.png`);
  execFileSync(capturePath, [...args, '--blink-phase', phase, '-o', file]);
  const picture = readPng(file);
  fs.rmSync(file);
  return picture;
}

function captureText(args) {
  return execFileSync(capturePath, [...args, '--format', 'text', '-o', '-']).toString('utf8');
}

// The pixels of the canvas that shows the page's blink phase (the hidden
// phase has a canvas of its own over the visible one), the phase and the
// frame count, read in one go.
async function canvasPicture(page) {
  const read = await page.evaluate(`(() => {
    const phase = drevakosh.phase();
    const canvas = document.getElementById(phase === 'hidden' ? 'screen-blink' : 'screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let bytes = '';
    for (let i = 0; i < data.length; i += 0x8000) bytes += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, phase, frames: drevakosh.frames, data: btoa(bytes) };
  })()`);
  return { width: read.width, height: read.height, phase: read.phase, frames: read.frames, rgba: Buffer.from(read.data, 'base64') };
}

// Fails unless the two pictures are the same pixel for pixel; then both
// are saved and the differing pixels counted.
function expectSamePicture(name, fromPage, fromCapture) {
  if (fromPage.width !== fromCapture.width || fromPage.height !== fromCapture.height) {
    throw new Error(`${name}: the page is ${fromPage.width}x${fromPage.height}, the capture ${fromCapture.width}x${fromCapture.height}`);
  }
  let differing = 0, first = null;
  for (let i = 0; i < fromPage.width * fromPage.height; i++) {
    const a = i * 4;
    if (fromPage.rgba[a] !== fromCapture.rgba[a] || fromPage.rgba[a + 1] !== fromCapture.rgba[a + 1] ||
        fromPage.rgba[a + 2] !== fromCapture.rgba[a + 2]) {
      differing++;
      if (!first) first = { x: i % fromPage.width, y: Math.floor(i / fromPage.width) };
    }
  }
  if (differing === 0) return;
  writePng(path.join(out, `${name}-page.png`), fromPage);
  writePng(path.join(out, `${name}-capture.png`), fromCapture);
  throw new Error(`${name}: ${differing} pixels differ, the first at (${first.x}, ${first.y}); ` +
                  `pictures saved in ${out} as ${name}-page.png and ${name}-capture.png`);
}

// Reads the canvas and compares it with the capture tool's picture.
async function expectCanvasLikeCapture(page, name, args) {
  const shown = await canvasPicture(page);
  expectSamePicture(name, shown, capture(name, args, shown.phase));
  return shown;
}

async function frames(page) { return page.evaluate('drevakosh.frames'); }

// Presses a key and waits for the frame that answers it (or the end).
async function pressAndWait(page, key) {
  const before = await frames(page);
  await page.press(key);
  await page.waitFor(`drevakosh.frames > ${before}`, `the frame after ${JSON.stringify(key)}`);
}

function expect(condition, message) {
  if (!condition) throw new Error(message);
}

// Waits until the page has ended with Play again showing outside the picture.
async function expectEndedWithPlayAgain(page, what) {
  await page.waitFor('drevakosh.ended', `the end ${what}`);
  const placement = await page.evaluate(`(() => {
    const button = document.getElementById('again').getBoundingClientRect();
    const picture = document.getElementById('screen').getBoundingClientRect();
    return { shown: button.width > 0 && button.height > 0,
             outside: button.top >= picture.bottom || button.bottom <= picture.top ||
                      button.left >= picture.right || button.right <= picture.left };
  })()`);
  expect(placement.shown, `${what}: no Play again button`);
  expect(placement.outside, `${what}: the Play again button covers the picture`);
}

const tests = [];
const test = (name, body) => tests.push({ name, body });

test('pictures match the capture tool', async (browser) => {
  const page = await browser.newPage({ width: 800, height: 600 });
  const cases = [
    { name: 'title', keys: '' },
    { name: 'menu', keys: '<enter><enter>' },
    { name: 'colour-test', keys: '<enter><enter>T' },
    // Colour 18: blinking green on the blue background, checked in both
    // phases (17, blinking blue on blue, looks the same in both).
    { name: 'colour-test-blinking', keys: '<enter><enter>T' + '<space>'.repeat(16), blinks: true },
    { name: 'closing-note', keys: kStory },
  ];
  for (const c of cases) {
    await page.goto(pageUrl(c.keys));
    await page.waitFor('drevakosh.frames >= 1', `the first frame of ${c.name}`);
    const args = ['--keys', c.keys, '--wait', String(keyCount(c.keys) + 1)];
    const shown = await expectCanvasLikeCapture(page, c.name, args);
    expect(shown.frames === 1, `${c.name}: ${shown.frames} frames shown for listed keys, not 1`);
    if (c.blinks) {
      await page.waitFor(`drevakosh.phase() !== '${shown.phase}'`, `${c.name} to blink`, 3000);
      await expectCanvasLikeCapture(page, c.name, args);
    }
  }
});

test('Copy screen text puts the capture tool\'s text on the clipboard, each line trimmed', async (browser) => {
  await browser.send('Browser.grantPermissions', { permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite'] });
  const page = await browser.newPage();
  await page.goto(pageUrl('<enter>'));
  await page.waitFor('drevakosh.frames >= 1', 'the first frame');
  await page.evaluate("navigator.clipboard.writeText('')");
  const copy = await page.centreOf('#copy');
  await page.click(copy.x, copy.y);
  await page.waitFor("navigator.clipboard.readText().then((text) => text !== '')", 'the clipboard to fill', 5000);
  const text = await page.evaluate('navigator.clipboard.readText()');
  // The capture tool's lines without the spaces at their ends, as a copy
  // from the window or a terminal holds them.
  const expected = captureText(['--keys', '<enter>', '--wait', '2']).split('\n').map((l) => l.replace(/ +$/, '')).join('\n');
  expect(text === expected, `the clipboard holds:\n${text}\nnot the notice screen:\n${expected}`);
  const label = await page.evaluate("document.getElementById('copy').textContent");
  expect(label === 'Copied', `the button says ${JSON.stringify(label)} after copying`);
});

// The line under the last screen, or '' while it is hidden.
function endingLine(page) {
  return page.evaluate("document.getElementById('ending').hidden ? '' : document.getElementById('ending').textContent");
}

test('the story path with key events ends in error 53, then Play again', async (browser) => {
  const page = await browser.newPage({ width: 800, height: 600 });
  await page.goto(pageUrl(''));
  await page.waitFor('drevakosh.frames >= 1', 'the title');
  // Real key presses: Enter, and the letter key Y without Shift, which the
  // program's Caps Lock turns into the capital the menu wants.
  for (const key of ['Enter', 'Enter', 'y', ...Array(42).fill('Enter')]) await pressAndWait(page, key);
  await expectEndedWithPlayAgain(page, 'of the story');
  const text = await page.evaluate('drevakosh.text');
  expect(text.includes('Error 53 at pgm-ctr: 10566'), `no error 53 report at the end:\n${text}`);
  const line = await endingLine(page);
  expect(/error 53/.test(line) && /module/.test(line), `after the story the end says: ${JSON.stringify(line)}`);
  await expectCanvasLikeCapture(page, 'story-end', ['--keys', kStory + '<enter>', '--wait', 'end']);

  const before = await frames(page);
  const again = await page.centreOf('#again');
  await page.click(again.x, again.y);
  await page.waitFor(`drevakosh.frames > ${before} && !drevakosh.ended`, 'the title after Play again');
  await expectCanvasLikeCapture(page, 'play-again-title', ['--wait', '1']);
});

test('N at the menu and Q at the notice end the same way', async (browser) => {
  const page = await browser.newPage();
  for (const c of [{ name: 'menu-n', listed: '<enter><enter>', key: 'n', keys: '<enter><enter>N', error53: true },
                   { name: 'notice-q', listed: '<enter>', key: 'q', keys: '<enter>Q', error53: false }]) {
    await page.goto(pageUrl(c.listed));
    await page.waitFor('drevakosh.frames >= 1', `the first frame of ${c.name}`);
    await pressAndWait(page, c.key);
    await expectEndedWithPlayAgain(page, `after ${c.key}`);
    await expectCanvasLikeCapture(page, c.name, ['--keys', c.keys, '--wait', 'end']);
    // The line under it says what happened: the hand-over's error 53 only
    // where there was one.
    const line = await endingLine(page);
    expect(c.error53 === /error 53/.test(line), `${c.name}: the end says ${JSON.stringify(line)}`);
  }
});

test('a tap on the on-screen Enter acts as Enter', async (browser) => {
  const page = await browser.newPage({ width: 412, height: 860, deviceScaleFactor: 2, mobile: true, touch: true });
  await page.goto(pageUrl(''));
  await page.waitFor('drevakosh.frames >= 1', 'the title');
  const enter = await page.centreOf('button[data-key="Enter"]');
  await page.tap(enter.x, enter.y);
  await page.waitFor('drevakosh.frames >= 2', 'the frame after the tap');
  await expectCanvasLikeCapture(page, 'tap-enter', ['--keys', '<enter>', '--wait', '2']);
});

test('an unreadable ?keys= is reported and the opening starts at the title', async (browser) => {
  const page = await browser.newPage();
  await page.goto(pageUrl('<enter><nonsense>'));
  await page.waitFor('drevakosh.frames >= 1', 'the first frame');
  const notice = await page.evaluate("document.getElementById('notice').hidden ? '' : document.getElementById('notice').textContent");
  expect(notice.includes('nonsense') && notice.match(/position/g).length === 1 && !notice.includes('character'),
         `the notice says ${JSON.stringify(notice)}`);
  await expectCanvasLikeCapture(page, 'bad-keys-title', ['--wait', '1']);
});

// The picture's place on the page: its rectangle and the controls' in CSS
// pixels, the device pixel ratio, what the page chose, the blink phase
// shown.
async function placement(page) {
  return page.evaluate(`(() => {
    const box = (id) => { const r = document.getElementById(id).getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height }; };
    const canvas = document.getElementById('screen');
    const buttons = [...document.querySelectorAll('#controls button')].map((b) => b.getBoundingClientRect())
      .filter((r) => r.width > 0).map((r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom }));
    return { picture: box('screen'), controls: box('controls'), buttons, ratio: devicePixelRatio, layout: drevakosh.layout,
             canvasWidth: canvas.width, canvasHeight: canvas.height, phase: drevakosh.phase(),
             smoothing: getComputedStyle(canvas).imageRendering,
             viewport: { width: document.documentElement.clientWidth, height: document.documentElement.clientHeight } };
  })()`);
}

// The picture as the screen shows it: the screenshot sampled at the centre
// of each picture pixel, against the capture tool's picture (the text area
// alone where the page left the border out).
async function expectScreenshotLikeCapture(page, name, args) {
  for (let attempt = 0; ; attempt++) {
    const before = await placement(page);
    const file = path.join(out, `${name}-screenshot.png`);
    fs.writeFileSync(file, await page.screenshot());
    const after = await placement(page);
    // A blink edge between the two readings: taken again.
    if (before.phase !== after.phase && attempt < 3) continue;
    const shot = readPng(file);
    fs.rmSync(file);
    let expected = capture(name, args, before.phase);
    const crop = (expected.width - before.canvasWidth) / 2;
    if (crop > 0) {
      const rgba = Buffer.alloc(before.canvasWidth * before.canvasHeight * 4);
      for (let y = 0; y < before.canvasHeight; y++) {
        expected.rgba.copy(rgba, y * before.canvasWidth * 4, ((y + crop) * expected.width + crop) * 4,
                           ((y + crop) * expected.width + crop + before.canvasWidth) * 4);
      }
      expected = { width: before.canvasWidth, height: before.canvasHeight, rgba };
    }
    const { picture, ratio } = before;
    const sampled = { width: expected.width, height: expected.height, rgba: Buffer.alloc(expected.rgba.length) };
    const stepX = (picture.width * ratio) / expected.width, stepY = (picture.height * ratio) / expected.height;
    for (let y = 0; y < expected.height; y++) {
      const sy = Math.floor(picture.top * ratio + (y + 0.5) * stepY);
      for (let x = 0; x < expected.width; x++) {
        const sx = Math.floor(picture.left * ratio + (x + 0.5) * stepX);
        shot.rgba.copy(sampled.rgba, (y * expected.width + x) * 4, (sy * shot.width + sx) * 4, (sy * shot.width + sx) * 4 + 4);
      }
    }
    expectSamePicture(`${name}-on-screen`, sampled, expected);
    return;
  }
}

// Fails unless the picture is inside the viewport, keeps its shape, covers
// at least one device pixel with each of its pixels and is clear of the
// buttons.
function expectPictureSound(what, at) {
  const { picture, buttons, ratio, viewport } = at;
  expect(picture.left >= -0.01 && picture.top >= -0.01 && picture.right <= viewport.width + 0.01 &&
         picture.bottom <= viewport.height + 0.01, `${what}: the picture ${JSON.stringify(picture)} leaves the viewport`);
  expect(Math.abs(picture.height / picture.width - at.canvasHeight / at.canvasWidth) < 0.01, `${what}: the picture lost its shape`);
  expect((picture.width * ratio) / at.canvasWidth >= 1 - 1e-6, `${what}: a picture pixel covers less than one device pixel`);
  for (const b of buttons) {
    expect(picture.right <= b.left || b.right <= picture.left || picture.bottom <= b.top || b.bottom <= picture.top,
           `${what}: a button at ${JSON.stringify(b)} covers the picture`);
  }
  expect(at.smoothing === 'pixelated', `${what}: image-rendering is ${at.smoothing}`);
}

const phone = { mobile: true, touch: true };
test('the picture takes the room there is, every pixel shown', async (browser) => {
  const cases = [
    // A laptop and a 1080p screen with the browser's bars: the largest
    // whole-number scale, the keys where they cost nothing.
    { name: 'laptop', viewport: { width: 1366, height: 768 }, scale: 1, border: true },
    { name: 'desktop', viewport: { width: 1920, height: 915 }, scale: 2, border: true },
    // Phones in portrait fill the width; at 360 CSS pixels and ratio 2 the
    // border is left out and the text area keeps one device pixel a pixel.
    { name: 'phone-390', viewport: { width: 390, height: 844, deviceScaleFactor: 2, ...phone }, fillsWidth: true, border: true },
    { name: 'phone-360', viewport: { width: 360, height: 740, deviceScaleFactor: 2, ...phone }, fillsWidth: true, border: false },
    // Ratio 3: this browser resamples its emulated screen, so sizes only.
    { name: 'phone-390-ratio-3', viewport: { width: 390, height: 844, deviceScaleFactor: 3, ...phone }, fillsWidth: true, border: true, sizesOnly: true },
    // Landscape: the keys beside, the picture at least 70 % of the height,
    // and the same size at the end.
    { name: 'landscape', viewport: { width: 844, height: 390, deviceScaleFactor: 3, ...phone }, beside: true, sizesOnly: true, toTheEnd: true },
    { name: 'landscape-ratio-2', viewport: { width: 844, height: 390, deviceScaleFactor: 2, ...phone }, beside: true, toTheEnd: true },
  ];
  for (const c of cases) {
    const page = await browser.newPage(c.viewport);
    await page.goto(pageUrl('<enter>'));
    await page.waitFor('drevakosh.frames >= 1', `the notice at ${c.name}`);
    const at = await placement(page);
    const { picture, ratio, viewport } = at;
    expectPictureSound(c.name, at);
    const border = at.canvasWidth === 752;
    if (c.border !== undefined) expect(border === c.border, `${c.name}: the border is ${border ? 'shown' : 'left out'}`);
    if (c.scale) {
      expect(Math.abs(picture.width - (at.canvasWidth * c.scale) / ratio) < 0.01,
             `${c.name}: the picture is ${picture.width} CSS pixels wide, not scale ${c.scale}`);
    }
    if (c.fillsWidth) {
      expect(viewport.width - picture.width < 1, `${c.name}: the picture is ${picture.width} of ${viewport.width} CSS pixels wide`);
    }
    if (c.beside) {
      expect(at.buttons.every((b) => b.left >= picture.right), `${c.name}: the keys are not beside the picture`);
      expect(picture.height >= 0.7 * viewport.height, `${c.name}: the picture is ${picture.height} of ${viewport.height} CSS pixels high`);
    }
    if (!c.sizesOnly) {
      // The notice's cursor blinks: both phases as the screen shows them.
      const first = await page.evaluate('drevakosh.phase()');
      await expectScreenshotLikeCapture(page, c.name, ['--keys', '<enter>', '--wait', '2']);
      await page.waitFor(`drevakosh.phase() !== '${first}'`, `the blink at ${c.name}`, 3000);
      await expectScreenshotLikeCapture(page, `${c.name}-blink`, ['--keys', '<enter>', '--wait', '2']);
    }
    if (c.toTheEnd) {
      await pressAndWait(page, 'q');
      await expectEndedWithPlayAgain(page, `at ${c.name}`);
      const end = await placement(page);
      expect(JSON.stringify(end.picture) === JSON.stringify(picture),
             `${c.name}: the picture moved or changed size at the end: ${JSON.stringify(end.picture)}, before ${JSON.stringify(picture)}`);
      if (!c.sizesOnly) await expectScreenshotLikeCapture(page, `${c.name}-end`, ['--keys', '<enter>Q', '--wait', 'end']);
    }
    await page.send('Page.close');
  }
});

// The text of the accessibility tree under the live region, and the
// canvas's role and name.
async function accessible(page) {
  const { nodes } = await page.send('Accessibility.getFullAXTree');
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const textUnder = (node) => [node.name?.value || '', ...(node.childIds || []).map((id) => byId.get(id)).filter(Boolean).map(textUnder)].join(' ');
  const live = nodes.filter((node) => (node.properties || []).some((p) => p.name === 'live' && p.value.value === 'polite'));
  const image = nodes.find((node) => node.role?.value === 'image' || node.role?.value === 'img');
  return { live: live.map(textUnder).join(' ').replace(/\s+/g, ' '), image: image && image.name?.value };
}

test('a screen reader gets the screen\'s words in a live region, at each key wait', async (browser) => {
  const page = await browser.newPage();
  await page.goto(pageUrl('<enter>'));
  await page.waitFor('drevakosh.frames >= 1', 'the notice');
  const notice = await accessible(page);
  expect(notice.image && /screen/.test(notice.image), `the canvas is no labelled image: ${JSON.stringify(notice.image)}`);
  expect(notice.live.includes('IS REGARDED AS SHAREWARE') && notice.live.includes('I WAS BORED ONE NIGHT!'),
         `the live region holds: ${JSON.stringify(notice.live)}`);
  expect(!/[\u2500-\u259f]/.test(notice.live), `the live region reads out drawing characters: ${JSON.stringify(notice.live)}`);
  await pressAndWait(page, 'Enter');
  const menu = await accessible(page);
  expect(menu.live.includes('WOULD YOU LIKE TO SEE THE INTRODUCTION (Y/N)') && !menu.live.includes('SHAREWARE'),
         `after Enter the live region holds: ${JSON.stringify(menu.live)}`);
});

test('the first visit\'s hint shows over the title only, and the live region reads it there', async (browser) => {
  const page = await browser.newPage();
  // The page loaded as on a first visit (nothing stored), with a link's keys.
  const firstVisit = async (keys) => {
    await page.goto(pageUrl(keys));
    await page.waitFor('drevakosh.frames >= 1', 'a first frame');
    await page.evaluate("localStorage.removeItem('drevakosh.seen')");
    await page.goto(pageUrl(keys));
    await page.waitFor('drevakosh.frames >= 1', 'the first frame of a first visit');
    const hint = await page.evaluate(`(() => { const hint = document.getElementById('hint');
      return { shown: !hint.hidden && hint.offsetHeight > 0, text: hint.textContent }; })()`);
    return { hint, live: (await accessible(page)).live };
  };
  const title = await firstVisit('');
  expect(title.hint.shown && title.hint.text.startsWith('Press Enter to start'), `over the title: ${JSON.stringify(title.hint)}`);
  expect(title.live.includes('Enter Disk ID [ ]') && title.live.includes('Press Enter to start'),
         `over the title the live region holds: ${JSON.stringify(title.live)}`);
  await pressAndWait(page, 'Enter');
  const notice = await accessible(page);
  expect(!notice.live.includes('Press Enter to start') && notice.live.includes('PLEASE READ'),
         `after the key the live region holds: ${JSON.stringify(notice.live)}`);
  for (const keys of ['<enter><enter>', '<enter><enter>T']) {
    const past = await firstVisit(keys);
    expect(!past.hint.shown, `with ?keys=${keys} the hint shows: ${JSON.stringify(past.hint)}`);
    expect(!past.live.includes('Press Enter'), `with ?keys=${keys} the live region holds: ${JSON.stringify(past.live)}`);
  }
  await page.send('Page.close');
});

test('the keyboard alone: Tab reaches a button with a focus ring, Enter or Space plays again', async (browser) => {
  const page = await browser.newPage();
  await page.goto(pageUrl(''));
  await page.waitFor('drevakosh.frames >= 1', 'the title');
  await page.press('Tab');
  const focused = await page.evaluate(`(() => { const e = document.activeElement;
    return { tag: e.tagName, text: e.textContent, outline: getComputedStyle(e).outlineStyle, width: getComputedStyle(e).outlineWidth }; })()`);
  expect(focused.tag === 'BUTTON', `Tab focused ${JSON.stringify(focused)}`);
  expect(focused.outline !== 'none' && parseFloat(focused.width) >= 2, `the focused button shows no ring: ${JSON.stringify(focused)}`);
  // Enter on the focused on-screen Enter key is the game's Enter.
  await pressAndWait(page, 'Enter');
  await expectCanvasLikeCapture(page, 'tab-enter', ['--keys', '<enter>', '--wait', '2']);

  for (const key of ['Enter', ' ']) {
    await page.goto(pageUrl('<enter>'));
    await page.waitFor('drevakosh.frames >= 1', 'the notice');
    await pressAndWait(page, 'q');
    await expectEndedWithPlayAgain(page, 'after Q');
    // Q ends the program as it always did: the line says no error 53.
    const line = await endingLine(page);
    expect(/end/.test(line) && !/error/.test(line), `after Q the end says: ${JSON.stringify(line)}`);
    const before = await frames(page);
    await page.press(key);
    await page.waitFor(`drevakosh.frames > ${before} && !drevakosh.ended`, `the title after ${JSON.stringify(key)} at the end`);
    await expectCanvasLikeCapture(page, `again-by-${key === ' ' ? 'space' : 'enter'}`, ['--wait', '1']);
  }
});

async function noticeText(page) {
  return page.evaluate("document.getElementById('notice').hidden ? '' : document.getElementById('notice').textContent");
}

test('a ?keys= longer than a link may hold is refused, saying how many keys fit', async (browser) => {
  const page = await browser.newPage();
  for (const count of [1001, 100000]) {
    await page.goto(pageUrl('T'.repeat(count)));
    await page.waitFor('drevakosh.frames >= 1', 'the first frame');
    const notice = await noticeText(page);
    expect(notice.includes('at most 1000 keys') && notice.includes(String(count)), `${count} keys: the notice says ${JSON.stringify(notice)}`);
    await expectCanvasLikeCapture(page, `long-keys-${count}`, ['--wait', '1']);
  }
  // The most a link may hold still plays.
  await page.goto(pageUrl('<enter>'.repeat(2) + 'T' + ' '.repeat(997)));
  await page.waitFor('drevakosh.frames >= 1', 'the first frame');
  expect((await noticeText(page)) === '', `1000 keys: the notice says ${JSON.stringify(await noticeText(page))}`);
});

test('?scale= takes 1 to the largest that fits, and says so otherwise', async (browser) => {
  const cases = [
    { viewport: { width: 1600, height: 1000 }, scale: '', cssWidth: 1504 },
    { viewport: { width: 1600, height: 1000 }, scale: '1', cssWidth: 752 },
    { viewport: { width: 1600, height: 1000 }, scale: '2', cssWidth: 1504 },
    { viewport: { width: 1600, height: 1000 }, scale: '3', refused: 'holds the scales 1 to 2', cssWidth: 1504 },
    { viewport: { width: 800, height: 600 }, scale: '100000', refused: 'holds only the scale 1 ', cssWidth: 752 },
    { viewport: { width: 412, height: 860, deviceScaleFactor: 2 }, scale: '1', cssWidth: 376 },
    { viewport: { width: 412, height: 860, deviceScaleFactor: 2 }, scale: '4', refused: 'holds only the scale 1 ', cssWidth: 412 },
    { viewport: { width: 800, height: 600 }, scale: '1.5', refused: 'holds only the scale 1 ', cssWidth: 752 },
  ];
  for (const c of cases) {
    const page = await browser.newPage(c.viewport);
    await page.goto(pageUrl('', c.scale && `scale=${c.scale}`));
    await page.waitFor('drevakosh.frames >= 1', 'the title');
    const what = `${JSON.stringify(c.viewport)} scale=${c.scale}`;
    const at = await placement(page);
    expectPictureSound(what, at);
    expect(Math.abs(at.picture.width - c.cssWidth) < 0.51, `${what}: the picture is ${at.picture.width} CSS pixels wide, not ${c.cssWidth}`);
    const notice = await noticeText(page);
    if (c.refused) {
      expect(notice.includes(`scale=${c.scale} not used`) && notice.includes(c.refused) && !notice.includes('1 to 1'),
             `${what}: the notice says ${JSON.stringify(notice)}`);
    }
    else expect(notice === '', `${what}: the notice says ${JSON.stringify(notice)}`);
    await page.send('Page.close');
  }
});

test('with JavaScript off the page holds one sentence saying so, and no keys', async (browser) => {
  const page = await browser.newPage();
  await page.send('Emulation.setScriptExecutionDisabled', { value: true });
  await page.goto(pageUrl(''));
  const { nodes } = await page.send('Accessibility.getFullAXTree');
  const texts = nodes.filter((node) => node.role?.value === 'StaticText').map((node) => node.name.value);
  expect(texts.length === 1 && /JavaScript is off/.test(texts[0]), `the page reads ${JSON.stringify(texts)}`);
});

test('without WebAssembly the page says so in place of the picture', async (browser) => {
  const page = await browser.newPage();
  await page.send('Page.addScriptToEvaluateOnNewDocument', { source: 'delete window.WebAssembly;' });
  await page.goto(pageUrl(''));
  await page.waitFor("!document.getElementById('failure').hidden", 'the failure sentence');
  const shown = await page.evaluate(`({ text: document.getElementById('failure').textContent,
    stage: getComputedStyle(document.getElementById('stage')).display })`);
  expect(/WebAssembly/.test(shown.text) && shown.stage === 'none', `the page shows ${JSON.stringify(shown)}`);
});

(async () => {
  const browser = await Browser.launch({ tmpdir: out });
  let failed = 0;
  try {
    for (const { name, body } of tests) {
      const started = Date.now();
      try {
        await body(browser);
        console.log(`PASS  ${name} (${Date.now() - started} ms)`);
      } catch (error) {
        failed++;
        console.log(`FAIL  ${name}\n      ${error.message}`);
      }
    }
  } finally {
    await browser.close();
  }
  console.log(failed ? `${failed} of ${tests.length} failed` : `all ${tests.length} passed`);
  process.exit(failed ? 1 : 0);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
