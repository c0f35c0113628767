// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// What the browser tests share: the site served on a free loopback port, Debian's chromium
// (headless, through puppeteer-core), a page that records every console error, keys typed as a
// person types them, and the native tools (mustrina-render, mustrina-replay) run on the same
// input for comparison.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = fileURLToPath(new URL('.', import.meta.url));
export const root = resolve(here, '../..');
export const site = process.env.MUSTRINA_SITE || join(root, 'build-web/site');
export const nativeBin = process.env.MUSTRINA_NATIVE || join(root, 'build-web/native');

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Waits until `test` (async) gives something truthy, up to `limit` ms.
export async function waitFor(test, limit = 10000, what = 'the condition') {
  const end = Date.now() + limit;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(25);
  }
}

// web/serve.mjs on a free port, serving `dir` (the built site unless told).
export async function startServer(dir = site) {
  const server = spawn(process.execPath, [join(root, 'web/serve.mjs'), dir, '0'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const line = await new Promise((resolveLine, reject) => {
    server.once('error', reject);
    server.stdout.once('data', (d) => resolveLine(String(d)));
  });
  const url = line.match(/http:\/\/127\.0\.0\.1:\d+\//)[0];
  const exited = new Promise((r) => server.once('exit', r));
  return {
    url,
    close: () => server.kill(),
    // Closes the server and waits until its port is free.
    stop: () => {
      server.kill();
      return exited;
    },
  };
}

export async function startBrowser() {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    // The machine's root user has no sandbox of its own; the page is our own, from loopback.
    args: ['--no-sandbox', '--disable-gpu', '--window-size=1400,1100'],
  });
}

// A new page of the site at `fragment`, with its console errors collected in page.errors.
export async function openPage(browser, server, fragment = '', { viewport, captureSound } = {}) {
  const page = await browser.newPage();
  page.errors = [];
  page.warnings = [];
  page.on('console', (m) => {
    if (m.type() === 'error') page.errors.push(m.text());
    if (m.type() === 'warn' || m.type() === 'warning') page.warnings.push(m.text());
  });
  page.on('pageerror', (e) => page.errors.push('page error: ' + e.message));
  page.on('requestfailed', (r) => page.errors.push('request failed: ' + r.url()));
  page.on('response', (r) => {
    if (r.status() >= 400) page.errors.push(`${r.status()} for ${r.url()}`);
  });
  await page.setViewport(viewport || { width: 1400, height: 1100 });
  // The print view would stop the page in a visible browser; here it is counted.
  await page.evaluateOnNewDocument(() => {
    window.printCalls = 0;
    window.print = () => {
      window.printCalls += 1;
    };
  });
  if (captureSound) {
    // A copy of every piece of the stream that the page sends to its audio worklet.
    await page.evaluateOnNewDocument(() => {
      window.streamChunks = [];
      const post = MessagePort.prototype.postMessage;
      MessagePort.prototype.postMessage = function (message, transfer) {
        if (message && message.samples instanceof Float32Array)
          window.streamChunks.push({ start: message.start, samples: Array.from(message.samples) });
        return post.call(this, message, transfer);
      };
    });
  }
  await page.goto(server.url + (fragment ? '#' + fragment : ''));
  await waitFor(() => page.evaluate(() => window.mustrina && window.mustrina.running()),
    10000, 'the program to start');
  await waitFor(() => page.evaluate(() => window.mustrina.firstFrame() !== null),
    10000, 'the first frame');
  return page;
}

export const state = (page) => page.evaluate(() => window.mustrina.state());

// Waits until the pass count stands still (the program waits for a key).
export async function waitStill(page) {
  let last = -1;
  return waitFor(async () => {
    const s = await state(page);
    const still = s.passes === last;
    last = s.passes;
    if (still) return s;
    await sleep(150);
    return null;
  }, 10000, 'the passes to stop');
}

export async function screen(page) {
  const base64 = await page.evaluate(() => {
    const s = window.mustrina.screen();
    let text = '';
    for (let i = 0; i < s.length; i += 0x8000) text += String.fromCharCode(...s.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// A key typed through the browser's own input, as a keyboard would: a key-down with its code and
// its meaning, and the key-up. `text` is what the key types, if anything.
export async function typeKey(page, { key, code, text, keyCode = 0, modifiers = 0 }) {
  const cdp = await page.createCDPSession();
  const common = { key, code, modifiers, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
  await cdp.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', text, unmodifiedText: text, ...common });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
  await cdp.detach();
}

export async function withTemp(run) {
  const dir = mkdtempSync(join(tmpdir(), 'mustrina-web-'));
  try {
    return await run(dir);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export function render(args, dir) {
  const out = join(dir, 'render.raw');
  execFileSync(join(nativeBin, 'mustrina-render'), [...args, '--raw', out]);
  return readFileSync(out);
}

// Runs mustrina-replay on the script; returns the state, the sound log and the printer bytes.
export function replay(script, dir) {
  const scriptFile = join(dir, 'script.txt');
  const stateFile = join(dir, 'state.json');
  const soundFile = join(dir, 'sound.log');
  const printFile = join(dir, 'printer.out');
  writeFileSync(scriptFile, script + `\nstate ${stateFile}\n`);
  writeFileSync(printFile, '');
  execFileSync(join(nativeBin, 'mustrina-replay'),
    ['--sound-log', soundFile, '--printer', 'file:' + printFile, scriptFile]);
  return {
    state: JSON.parse(readFileSync(stateFile, 'utf8')),
    soundLog: readFileSync(soundFile, 'utf8'),
    printed: readFileSync(printFile),
  };
}

// The parts of a sound log as [frequency, periods] (their start times are the run's own).
export const parts = (log) =>
  log.split('\n').filter(Boolean).map((l) => l.split(' ').slice(1).map(Number));
