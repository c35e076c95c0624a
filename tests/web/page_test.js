// The page in headless Chromium: its pictures against drevakosh-capture's
// for the same keys, pixel for pixel; the story path played with key
// events to its end and Play again; N and Q; a tap on an on-screen key; the
// scale; the screen's text copied to the clipboard.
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

// The canvas's pixels, the blink phase they show and the frame count, read
// in one go.
async function canvasPicture(page) {
  const read = await page.evaluate(`(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let bytes = '';
    for (let i = 0; i < data.length; i += 0x8000) bytes += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, phase: canvas.dataset.blink, frames: drevakosh.frames, data: btoa(bytes) };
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
    // Colour 17: blinking text, checked in both phases.
    { name: 'colour-test-blinking', keys: '<enter><enter>T' + '<space>'.repeat(15), blinks: true },
    { name: 'closing-note', keys: kStory },
  ];
  for (const c of cases) {
    await page.goto(pageUrl(c.keys));
    await page.waitFor('drevakosh.frames >= 1', `the first frame of ${c.name}`);
    const args = ['--keys', c.keys, '--wait', String(keyCount(c.keys) + 1)];
    const shown = await expectCanvasLikeCapture(page, c.name, args);
    expect(shown.frames === 1, `${c.name}: ${shown.frames} frames shown for listed keys, not 1`);
    if (c.blinks) {
      await page.waitFor(`document.getElementById('screen').dataset.blink !== '${shown.phase}'`, `${c.name} to blink`, 3000);
      await expectCanvasLikeCapture(page, c.name, args);
    }
  }
});

test('Copy screen text puts the capture tool\'s text on the clipboard', async (browser) => {
  await browser.send('Browser.grantPermissions', { permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite'] });
  const page = await browser.newPage();
  await page.goto(pageUrl('<enter>'));
  await page.waitFor('drevakosh.frames >= 1', 'the first frame');
  await page.evaluate("navigator.clipboard.writeText('')");
  const copy = await page.centreOf('#copy');
  await page.click(copy.x, copy.y);
  await page.waitFor("navigator.clipboard.readText().then((text) => text !== '')", 'the clipboard to fill', 5000);
  const text = await page.evaluate('navigator.clipboard.readText()');
  const expected = captureText(['--keys', '<enter>', '--wait', '2']);
  expect(text === expected, `the clipboard holds:\n${text}\nnot the notice screen:\n${expected}`);
});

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
  await expectCanvasLikeCapture(page, 'story-end', ['--keys', kStory + '<enter>', '--wait', 'end']);

  const before = await frames(page);
  const again = await page.centreOf('#again');
  await page.click(again.x, again.y);
  await page.waitFor(`drevakosh.frames > ${before} && !drevakosh.ended`, 'the title after Play again');
  await expectCanvasLikeCapture(page, 'play-again-title', ['--wait', '1']);
});

test('N at the menu and Q at the notice end the same way', async (browser) => {
  const page = await browser.newPage();
  for (const c of [{ name: 'menu-n', listed: '<enter><enter>', key: 'n', keys: '<enter><enter>N' },
                   { name: 'notice-q', listed: '<enter>', key: 'q', keys: '<enter>Q' }]) {
    await page.goto(pageUrl(c.listed));
    await page.waitFor('drevakosh.frames >= 1', `the first frame of ${c.name}`);
    await pressAndWait(page, c.key);
    await expectEndedWithPlayAgain(page, `after ${c.key}`);
    await expectCanvasLikeCapture(page, c.name, ['--keys', c.keys, '--wait', 'end']);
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
  expect(notice.includes('nonsense'), `the notice says ${JSON.stringify(notice)}`);
  await expectCanvasLikeCapture(page, 'bad-keys-title', ['--wait', '1']);
});

test('whole-number scales, and ?scale=N', async (browser) => {
  const cases = [
    { viewport: { width: 1600, height: 1000 }, extra: '', cssWidth: 1504 },
    { viewport: { width: 800, height: 600 }, extra: '', cssWidth: 752 },
    { viewport: { width: 412, height: 860, deviceScaleFactor: 2 }, extra: '', cssWidth: 376 },
    { viewport: { width: 412, height: 860, deviceScaleFactor: 2 }, extra: 'scale=4', cssWidth: 1504 },
    { viewport: { width: 800, height: 600 }, extra: 'scale=3', cssWidth: 2256 },
  ];
  for (const c of cases) {
    const page = await browser.newPage(c.viewport);
    await page.goto(pageUrl('', c.extra));
    await page.waitFor('drevakosh.frames >= 1', 'the title');
    const size = await page.evaluate(`(() => { const r = document.getElementById('screen').getBoundingClientRect();
      return { width: r.width, height: r.height, smoothing: getComputedStyle(document.getElementById('screen')).imageRendering }; })()`);
    const what = `${JSON.stringify(c.viewport)} ${c.extra}`;
    expect(Math.abs(size.width - c.cssWidth) < 0.01, `${what}: the picture is ${size.width} CSS pixels wide, not ${c.cssWidth}`);
    expect(Math.abs(size.height / size.width - 432 / 752) < 1e-3, `${what}: the picture lost its shape`);
    expect(size.smoothing === 'pixelated', `${what}: image-rendering is ${size.smoothing}`);
  }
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
