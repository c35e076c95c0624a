// The README's pictures of the page: build-web/drevakosh.html at a key wait
// in headless Chromium, the whole tab as a user sees it; --ratio and --phone
// for a phone's screen (its device pixel ratio, a finger for a pointer).
//
//   node tools/web-screenshot.js --page build-web/drevakosh.html \
//        --keys '<enter>' --size 900x620 -o docs/screenshots/web.png
//   node tools/web-screenshot.js --page build-web/drevakosh.html \
//        --keys '<enter>' --size 390x844 --ratio 2 --phone -o docs/screenshots/web-phone.png
'use strict';

const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');
const { Browser } = require('../tests/web/cdp');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  if (at < 0 || at + 1 >= process.argv.length) {
    if (fallback === undefined) throw new Error(`${name} is needed`);
    return fallback;
  }
  return process.argv[at + 1];
}

(async () => {
  const [width, height] = option('--size', '900x620').split('x').map(Number);
  const url = pathToFileURL(path.resolve(option('--page')));
  const keys = option('--keys', '');
  if (keys) url.search = `?keys=${encodeURIComponent(keys)}`;
  const output = path.resolve(option('-o'));
  const browser = await Browser.launch({ tmpdir: path.dirname(path.resolve(option('--page'))) });
  try {
    const phone = process.argv.includes('--phone');
    const page = await browser.newPage({ width, height, deviceScaleFactor: Number(option('--ratio', '1')), mobile: phone, touch: phone });
    await page.goto(url.href);
    await page.waitFor('drevakosh.frames >= 1', 'the first frame');
    // The visible phase of any blinking text.
    await page.waitFor("drevakosh.phase() === 'visible'", 'the visible phase');
    fs.writeFileSync(output, await page.screenshot());
  } finally {
    await browser.close();
  }
})().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
