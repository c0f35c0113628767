// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The page as an app: the server sends each file's compressed copy as the request's
// Accept-Encoding allows, with its security headers, and says in one line when its port is taken;
// Chromium finds the app installable; after one visit the page works with the network gone; a
// new build reaches the next visit.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { appendFileSync, cpSync, readFileSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { join } from 'node:path';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { openPage, root, site, startBrowser, startServer, state, waitFor, withTemp } from './support.mjs';

// A raw GET: node's fetch would ask for and undo the encodings itself.
function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    request(url, { headers }, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
        body: Buffer.concat(chunks) }));
    }).on('error', reject).end();
  });
}

function decode(body, encoding) {
  if (encoding === 'br') return brotliDecompressSync(body);
  if (encoding === 'gzip') return gunzipSync(body);
  return body;
}

// Runs a command to its end; gives its exit code and what it wrote.
function run(command, args) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => { stdout += d; });
    child.stderr.on('data', (d) => { stderr += d; });
    child.on('exit', (code) => resolve({ code, stdout, stderr }));
  });
}

// Waits until the page's service worker controls it: its files are then all in the cache.
async function waitForWorker(page) {
  await waitFor(() => page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return Boolean(navigator.serviceWorker.controller && registration && registration.active &&
      registration.active.state === 'activated');
  }), 20000, 'the service worker to take over');
}

// The program runs: a key leaves the intro and passes are stamped.
async function runsPattern(page) {
  await page.focus('#screen');
  await page.keyboard.press('F2');
  const first = await waitFor(async () => (await state(page)).passes, 10000, 'passes');
  await waitFor(async () => (await state(page)).passes > first, 10000, 'more passes');
}

describe('the server', () => {
  let server;
  before(async () => {
    server = await startServer();
  });
  after(() => server?.close());

  const cases = [
    ['br, gzip, deflate', 'br'],
    ['gzip, deflate', 'gzip'],
    ['br;q=0, gzip;q=0.5', 'gzip'],
    ['*', 'br'],
    ['gzip;q=0, *', 'br'],
    ['identity', undefined],
    ['', undefined],
    ['br;q=0, gzip;q=0', undefined],
  ];
  for (const [accept, wanted] of cases) {
    test(`Accept-Encoding '${accept}' gets ${wanted || 'the plain file'}`, async () => {
      const plain = readFileSync(join(site, 'mustrina.wasm'));
      const r = await get(server.url + 'mustrina.wasm', accept ? { 'Accept-Encoding': accept } : {});
      assert.equal(r.status, 200);
      assert.equal(r.headers['content-encoding'], wanted);
      assert.equal(r.headers['content-type'], 'application/wasm');
      assert.equal(r.headers.vary, 'Accept-Encoding');
      assert.equal(Number(r.headers['content-length']), r.body.length);
      assert.ok(decode(r.body, wanted).equals(plain));
      if (wanted) assert.ok(r.body.length < plain.length / 2);
    });
  }

  test('every answer has nosniff and the policy; a PNG is sent as it is', async () => {
    const page = await get(server.url, { 'Accept-Encoding': 'br' });
    const policy = page.headers['content-security-policy'];
    assert.match(policy, /^default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'/);
    for (const path of ['', 'mustrina.js', 'icon-512.png', 'manifest.webmanifest', 'missing']) {
      const r = await get(server.url + path, { 'Accept-Encoding': 'gzip, br' });
      assert.equal(r.headers['x-content-type-options'], 'nosniff', path);
    }
    const icon = await get(server.url + 'icon-512.png', { 'Accept-Encoding': 'gzip, br' });
    assert.equal(icon.headers['content-encoding'], undefined);
    assert.equal(icon.headers.vary, undefined);
    assert.equal((await get(server.url + 'missing')).status, 404);
  });

  test("a page's inline style is allowed by its hash, and only on that page", async () => {
    await withTemp(async (dir) => {
      const css = '\n  body { color: #aaa; }\n';
      writeFileSync(join(dir, 'index.html'), `<!DOCTYPE html><title>t</title><style>${css}</style>`);
      writeFileSync(join(dir, 'other.html'), '<!DOCTYPE html><title>u</title>');
      const fixture = await startServer(dir);
      try {
        const hash = createHash('sha256').update(css).digest('base64');
        const policy = (await get(fixture.url)).headers['content-security-policy'];
        assert.match(policy, new RegExp(`style-src 'self' 'sha256-${hash.replace(/[+/]/g, '\\$&')}';`));
        const other = (await get(fixture.url + 'other.html')).headers['content-security-policy'];
        assert.match(other, /style-src 'self';/);
      } finally {
        fixture.close();
      }
    });
  });

  test('a port that is taken gets one line, from serve.mjs and from web.sh', async () => {
    const port = new URL(server.url).port;
    const direct = await run(process.execPath, [join(root, 'web/serve.mjs'), site, port]);
    assert.equal(direct.code, 1);
    assert.equal(direct.stderr, `serve.mjs: cannot serve at 127.0.0.1:${port}: the port is taken ` +
      '(another server runs there; choose another port)\n');
    const script = await run(join(root, 'web.sh'), ['--port', port]);
    assert.equal(script.code, 1);
    assert.match(script.stderr.split('\n').filter(Boolean).pop(), /^serve\.mjs: .* the port is taken/);
    assert.doesNotMatch(script.stderr, /\n\s+at /);
    assert.equal((await run(join(root, 'web.sh'), ['--port', 'x1'])).code, 2);
  });
});

describe('the app', () => {
  let browser;
  before(async () => {
    browser = await startBrowser();
  });
  after(() => browser?.close());

  test('Chromium reports no installability error; the icons have their sizes', async () => {
    const server = await startServer();
    try {
      const page = await openPage(browser, server);
      await waitForWorker(page);
      const cdp = await page.createCDPSession();
      let errors;
      await waitFor(async () => {
        ({ installabilityErrors: errors } = await cdp.send('Page.getInstallabilityErrors'));
        return errors.length === 0;
      }, 15000, 'no installability error').catch(() => assert.deepEqual(errors, []));
      const manifest = JSON.parse(readFileSync(join(site, 'manifest.webmanifest'), 'utf8'));
      assert.equal(manifest.display, 'standalone');
      assert.ok(manifest.theme_color);
      const size = (file) => readFileSync(join(site, file)).readUInt32BE(16);
      const icons = manifest.icons.map((i) => [i.sizes, i.purpose, `${size(i.src)}x${size(i.src)}`]);
      assert.deepEqual(icons, [['192x192', 'any', '192x192'], ['512x512', 'any', '512x512'],
        ['512x512', 'maskable', '512x512']]);
      assert.deepEqual(page.errors, []);
      await page.close();
    } finally {
      server.close();
    }
  });

  test('after one visit, a reload with the network gone shows the program and runs it', async () => {
    const server = await startServer();
    const context = await browser.createBrowserContext();
    try {
      const page = await openPage(context, server, 'x=3&y=2');
      await waitForWorker(page);
      await server.stop();
      await page.setOfflineMode(true);
      page.errors = [];
      await page.reload();
      await waitFor(() => page.evaluate(() => window.mustrina && window.mustrina.running()),
        10000, 'the program to start offline');
      await runsPattern(page);
      assert.equal((await state(page)).param_x, 3);
      assert.deepEqual(page.errors, []);
    } finally {
      server.close();
      await context.close();
    }
  });

  test('a new build reaches the next visit', async () => {
    await withTemp(async (dir) => {
      cpSync(site, dir, { recursive: true });
      const server = await startServer(dir);
      const context = await browser.createBrowserContext();
      try {
        const first = await openPage(context, server);
        await waitForWorker(first);
        assert.equal(await first.evaluate(() => window.mustrinaBuild), undefined);
        await first.close();
        // The rebuild: one file changed, then the build's last step as web.sh runs it.
        appendFileSync(join(dir, 'mustrina.js'), "\nwindow.mustrinaBuild = 'second';\n");
        execFileSync(process.execPath, [join(root, 'web/make_offline.mjs'), dir]);
        const next = await context.newPage();
        await next.goto(server.url);
        // The old worker answers first; the new one takes over and the untouched page reloads.
        await waitFor(() => next.evaluate(() => window.mustrinaBuild).catch(() => undefined),
          20000, 'the new build');
        await waitFor(() => next.evaluate(() => window.mustrina && window.mustrina.running())
          .catch(() => false), 10000, 'the program to start');
        await runsPattern(next);
      } finally {
        server.close();
        await context.close();
      }
    });
  });
});
