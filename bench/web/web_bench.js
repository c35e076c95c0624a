// The page's figures for `make bench`, each printed with its target and
// whether it holds: its weight, the first painted frame against the floor
// page, the time from a key event to the painted frame that answers it,
// and the main thread's time a second at a blinking screen left alone.
//
//   node web_bench.js --page build-web/drevakosh.html --floor build-web/bench/web/floor.html
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { pathToFileURL } = require('url');
const { Browser } = require('../../tests/web/cdp');
const { wasmOfPage } = require('../../web/one_file');

function option(name) {
  const at = process.argv.indexOf(name);
  if (at < 0 || at + 1 >= process.argv.length) throw new Error(`${name} is needed`);
  return path.resolve(process.argv[at + 1]);
}
const pagePath = option('--page');
const floorPath = option('--floor');
const tmpdir = process.argv.includes('--tmp') ? option('--tmp') : os.tmpdir();
const kLoads = 15;
// The targets.
const kWeightTargetKb = 80;      // the page, gzip at level 9
const kFirstFrameTarget = 1.5;   // times the floor page's first painted frame
const kIdleTargetMs = 1;         // main thread a second, blinking, left alone
const kStoryRuns = 3;

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const ms = (value) => `${value.toFixed(1)} ms`;
const holds = (yes) => (yes ? 'yes' : 'NO');
function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

// Milliseconds from navigation to the first painted frame, one fresh tab
// per load.
async function firstFrames(browser, file) {
  const times = [];
  for (let i = 0; i < kLoads; i++) {
    const page = await browser.newPage({ width: 800, height: 600 });
    await page.goto(pathToFileURL(file).href);
    await page.waitFor('window.drevakosh && drevakosh.firstFrameAt > 0', `the first frame of ${file}`);
    times.push(await page.evaluate('drevakosh.firstFrameAt'));
    await page.send('Page.close');
  }
  return times;
}

// Key event to painted frame over the story path, played with key presses.
async function keyToFrame(browser) {
  const latencies = [];
  for (let run = 0; run < kStoryRuns; run++) {
    const page = await browser.newPage({ width: 800, height: 600 });
    await page.goto(pathToFileURL(pagePath).href);
    await page.waitFor('drevakosh.frames >= 1', 'the title');
    for (const key of ['Enter', 'Enter', 'y', ...Array(42).fill('Enter')]) {
      const before = await page.evaluate('drevakosh.answered');
      await page.press(key);
      await page.waitFor(`drevakosh.answered > ${before}`, `the frame after ${key}`);
      latencies.push(await page.evaluate('drevakosh.latency'));
    }
    await page.send('Page.close');
  }
  return latencies;
}

// The main thread's busy time per second at a screen that blinks (colour
// 17 of the colour test), the page left alone: the renderer's task time
// over kIdleSeconds, read through the DevTools protocol.
const kIdleSeconds = 5;
async function blinkingIdle(browser) {
  const page = await browser.newPage({ width: 1366, height: 768 });
  const keys = '<enter><enter>T' + '<space>'.repeat(15);
  await page.goto(`${pathToFileURL(pagePath).href}?keys=${encodeURIComponent(keys)}`);
  await page.waitFor('drevakosh.frames >= 1', 'the blinking screen');
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await page.send('Performance.enable');
  const busy = async () => {
    const { metrics } = await page.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration').value;
  };
  const start = await busy();
  const startedAt = Date.now();
  await new Promise((resolve) => setTimeout(resolve, kIdleSeconds * 1000));
  const seconds = (Date.now() - startedAt) / 1000;
  const perSecond = (((await busy()) - start) * 1000) / seconds;
  await page.send('Page.close');
  return { perSecond, seconds };
}

(async () => {
  const html = fs.readFileSync(pagePath);
  const wasm = wasmOfPage(html.toString('latin1'));
  console.log('The page (build-web/drevakosh.html)');
  const gzipped = zlib.gzipSync(html, { level: 9 }).length;
  console.log(`  page weight          ${kb(html.length)}, ${kb(gzipped)} gzip ` +
              `(target <= ${kWeightTargetKb} KB gzip: ${holds(gzipped <= kWeightTargetKb * 1024)})`);
  console.log(`  wasm inside          ${kb(wasm.length)}, ${kb(zlib.gzipSync(wasm, { level: 9 }).length)} gzip`);

  const browser = await Browser.launch({ tmpdir });
  try {
    const floor = await firstFrames(browser, floorPath);
    const page = await firstFrames(browser, pagePath);
    const ratio = percentile(page, 50) / percentile(floor, 50);
    console.log(`  first painted frame  ${ms(percentile(page, 50))} median of ${kLoads} loads ` +
                `(floor page: ${ms(percentile(floor, 50))}; ${ratio.toFixed(2)} x the floor, ` +
                `target <= ${kFirstFrameTarget} x: ${holds(ratio <= kFirstFrameTarget)})`);
    const latencies = await keyToFrame(browser);
    console.log(`  key to painted frame p50 ${ms(percentile(latencies, 50))}, p95 ${ms(percentile(latencies, 95))} ` +
                `(${latencies.length} keys of the story path)`);
    const idle = await blinkingIdle(browser);
    console.log(`  blinking, left alone ${idle.perSecond.toFixed(2)} ms of main thread a second ` +
                `(over ${idle.seconds.toFixed(1)} s; target <= ${kIdleTargetMs} ms/s: ${holds(idle.perSecond <= kIdleTargetMs)})`);
  } finally {
    await browser.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
