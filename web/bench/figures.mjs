// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The web edition's figures, measured in Debian's headless chromium side by side with the native
// programs: passes per second at tempos 5555, 100 and 2 against the tempo's own rate, from a key
// to the frame that shows its effect at the same tempos, from a change of the page's controls to
// the new pattern's first frame, the stamping speed of the WebAssembly build against native
// code, the site's size (plain, gzip and brotli) and the time to the first frame, on a desktop
// and at a phone's size.
// Run by web/bench/bench.sh; prints a Markdown table.
import { execFileSync } from 'node:child_process';
import { readdirSync, statSync, copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { nativeBin, openPage, root, site, sleep, startBrowser, startServer, state, waitFor } from '../test/support.mjs';

const span = Number(process.env.SPAN || 5);
const rows = [];
const browser = await startBrowser();
const server = await startServer();

// --- Pacing: Up until the tempo is reached, then passes counted over `span` seconds.
{
  const page = await openPage(browser, server, 'x=3&y=2');
  await page.keyboard.press('F2');
  await sleep(500);
  for (const tempo of [5555, 100, 2]) {
    for (;;) {
      const t = (await state(page)).tempo;
      if (t <= tempo) break;
      await page.keyboard.press('ArrowUp');
      await waitFor(async () => (await state(page)).tempo !== t, 5000, 'cursor up');
    }
    await sleep(1000);
    const count = () => page.evaluate(() => [window.mustrina.state().passes, performance.now()]);
    const [p0, t0] = await count();
    await sleep(span * 1000);
    const [p1, t1] = await count();
    const rate = ((p1 - p0) * 1000) / (t1 - t0);
    const expected = 100000 / tempo;
    rows.push([`passes per second at tempo ${tempo}`,
      `${rate.toFixed(1)} against ${expected.toFixed(1)}: ${(rate / expected).toFixed(3)}`]);
    rows.push([`from key M to the frame that shows it, at tempo ${tempo} (median of 15; bound: a 60 Hz frame and a pass, ${(1000 / 60 + tempo / 100).toFixed(1)} ms)`,
      await keyToScreen(page)]);
  }
  await page.close();
}

// Key M (the menu strip off and on) typed through the browser's input; the time from the key
// event to the animation frame at which the screen shows the strip's new state.
async function keyToScreen(page) {
  const times = [];
  for (let k = 0; k < 15; ++k) {
    await page.evaluate(() => {
      const probe = { key: null, shown: null, hidden: window.mustrina.state().menu_hidden };
      window.keyProbe = probe;
      document.addEventListener('keydown', (e) => { probe.key = e.timeStamp; }, { capture: true, once: true });
      const look = () => {
        if (probe.key !== null && window.mustrina.state().menu_hidden !== probe.hidden) {
          probe.shown = performance.now();
          return;
        }
        requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    await page.keyboard.press('m');
    const [key, shown] = await waitFor(() => page.evaluate(() =>
      (window.keyProbe.shown !== null ? [window.keyProbe.key, window.keyProbe.shown] : null)), 5000, 'the strip');
    times.push(shown - key);
    await sleep(100 + Math.random() * 50);
  }
  times.sort((a, b) => a - b);
  return `${times[7].toFixed(1)} ms (${times[0].toFixed(1)}–${times[14].toFixed(1)} ms)`;
}

// --- From a change of the page's controls to the first frame of the new pattern.
{
  const page = await openPage(browser, server, 'x=3&y=2');
  await page.keyboard.press('F2');
  await sleep(500);
  const times = [];
  for (let k = 0; k < 15; ++k) {
    await page.evaluate((x) => {
      const input = document.querySelector('input[name=x]');
      input.value = x;
      input.dispatchEvent(new Event('change', { bubbles: true }));
    }, 2 + (k % 2));
    const t = await waitFor(() => page.evaluate(() => {
      const f = window.mustrina.patternFrame();
      return f !== null ? f - window.mustrina.patternAsked() : null;
    }), 5000, 'the new pattern');
    times.push(t);
    await sleep(200);
  }
  times.sort((a, b) => a - b);
  rows.push(['from a change of the controls to the new pattern\'s first frame (median of 15)',
    `${times[7].toFixed(1)} ms (${times[0].toFixed(1)}–${times[14].toFixed(1)} ms)`]);
  await page.close();
}

// --- Stamping: one full cycle of X 1 Y 1 without delay, the same source built both ways.
{
  const dir = mkdtempSync(join(tmpdir(), 'mustrina-bench-'));
  const wasmDir = join(root, 'build-web/wasm/bench');
  for (const f of readdirSync(wasmDir)) copyFileSync(join(wasmDir, f), join(dir, f));
  copyFileSync(join(root, 'web/bench/stamp_bench.html'), join(dir, 'index.html'));
  const benchServer = await (async () => {
    const { spawn } = await import('node:child_process');
    const s = spawn(process.execPath, [join(root, 'web/serve.mjs'), dir, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    const line = await new Promise((r) => s.stdout.once('data', (d) => r(String(d))));
    return { url: line.match(/http:\/\/127\.0\.0\.1:\d+\//)[0], close: () => s.kill() };
  })();
  const page = await browser.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  await page.goto(benchServer.url);
  const wasmLine = await waitFor(() => lines.find((l) => l.startsWith('stamp_bench:')), 120000, 'the bench');
  await page.close();
  benchServer.close();
  const nativeLine = execFileSync(join(root, 'build-web/bench-native/stamp_bench')).toString().trim();
  const rate = (l) => Number(l.match(/: (\d+) passes\/s/)[1]);
  const sum = (l) => l.match(/screen ([0-9a-f]+)/)[1];
  if (sum(wasmLine) !== sum(nativeLine)) throw new Error('the two builds drew different screens');
  const passes = Number(wasmLine.match(/(\d+) passes in/)[1]).toLocaleString('en');
  rows.push([`stamping, full cycle of X 1 Y 1 (${passes} passes), WebAssembly in chromium`,
    `${(rate(wasmLine) / 1e6).toFixed(2)} M passes/s`]);
  rows.push(['the same, native (g++ -O3, as mustrina-render)',
    `${(rate(nativeLine) / 1e6).toFixed(2)} M passes/s: WebAssembly at ${(rate(nativeLine) / rate(wasmLine)).toFixed(2)} × native time`]);
  // The whole native program for the same cycle, process start included.
  const out = join(dir, 'cycle.raw');
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < 10; ++i)
    execFileSync(join(nativeBin, 'mustrina-render'), ['--cycle', '--x', '1', '--y', '1', '--raw', out]);
  const ms = Number(process.hrtime.bigint() - t0) / 1e7;
  rows.push(['`mustrina-render --cycle --x 1 --y 1`, whole process', `${ms.toFixed(1)} ms`]);
  rmSync(dir, { recursive: true, force: true });
}

// --- The site and its first frame.
{
  // Each file as it is, and as the server sends it to a browser that takes gzip or brotli: its
  // compressed copy where the build made one (not for the PNGs), else the file itself.
  const files = readdirSync(site).filter((f) => !/\.(gz|br)$/.test(f)).sort();
  const size = (f) => statSync(join(site, f)).size;
  const sent = (suffix) => files.reduce((n, f) => {
    try {
      return n + size(f + suffix);
    } catch {
      return n + size(f);
    }
  }, 0);
  const kib = (bytes) => `${(bytes / 1024).toFixed(0)} KiB (${bytes.toLocaleString('en')} bytes)`;
  const plain = sent('');
  rows.push(['the site (' + files.join(', ') + '), plain', kib(plain)]);
  for (const [name, suffix] of [['gzip', '.gz'], ['brotli', '.br']]) {
    const bytes = sent(suffix);
    rows.push([`the same, as sent with ${name}`, `${kib(bytes)}: ${(bytes / plain).toFixed(3)} of plain`]);
  }
  const times = [];
  for (let i = 0; i < 7; ++i) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(server.url);
    const t = await waitFor(() => page.evaluate(() => window.mustrina && window.mustrina.firstFrame()), 10000, 'a frame');
    times.push(t);
    await context.close();
  }
  times.sort((a, b) => a - b);
  rows.push(['opening the page to its first frame (median of 7, fresh cache)',
    `${times[3].toFixed(0)} ms (${times[0].toFixed(0)}–${times[6].toFixed(0)} ms)`]);

  // A phone: 390 x 844, touch, three device pixels to the CSS pixel, the same network.
  const phone = [];
  for (let i = 0; i < 7; ++i) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    await page.goto(server.url + '#x=9&y=9&h=14&i=1&a=11&b=22&s=18');
    const t = await waitFor(() => page.evaluate(() => window.mustrina && window.mustrina.firstFrame()), 10000, 'a frame');
    phone.push(t);
    // And from a tap on the intro to the pattern's first pass.
    if (i === 0) {
      const tapped = await page.evaluate(() => performance.now());
      await page.tap('#screen');
      const passed = await waitFor(() => page.evaluate(() =>
        (window.mustrina.state().pattern_passes > 0 ? performance.now() : null)), 10000, 'the pattern');
      rows.push(['at the phone\'s size, from a tap on the intro to the pattern\'s first pass (one trial)',
        `${(passed - tapped).toFixed(0)} ms`]);
    }
    await context.close();
  }
  phone.sort((a, b) => a - b);
  rows.push(['the same at a phone\'s size (390 × 844, touch, 3 device pixels a CSS pixel)',
    `${phone[3].toFixed(0)} ms (${phone[0].toFixed(0)}–${phone[6].toFixed(0)} ms)`]);
}

await browser.close();
server.close();
console.log('| What | Figure |\n|---|---|');
for (const [what, figure] of rows) console.log(`| ${what} | ${figure} |`);
