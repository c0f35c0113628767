// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Build-time step, after every other file of the site is written: node make_offline.mjs SITE.
// Writes SITE/sw.js, the service worker that precaches the site (workbox-build: each file with a
// revision of its contents, so that a new build replaces exactly the files that changed), then
// precompresses every file as FILE.gz and FILE.br where that makes it smaller, for serve.mjs to
// send to a browser that accepts them.
import { readdirSync, readFileSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { generateSW } from 'workbox-build';

const site = process.argv[2];
if (!site || process.argv.length !== 3) {
  console.error('usage: node make_offline.mjs SITE');
  process.exit(2);
}
const compressed = /\.(gz|br)$/;
// Formats compressed in themselves, which another compression would hardly make smaller.
const packed = /\.(png|woff2|webm)$/;

const { count, size, warnings } = await generateSW({
  globDirectory: site,
  globPatterns: ['**/*'],
  // The gallery's pictures stay on the network: the program needs none of them.
  globIgnores: ['**/*.gz', '**/*.br', '**/*.tmp', 'gallery-pictures/**'],
  swDest: join(site, 'sw.js'),
  // One file: the workbox runtime inside the worker rather than beside it.
  inlineWorkboxRuntime: true,
  sourcemap: false,
  // The pattern lives in the address's fragment, which never reaches the worker; any query
  // still gets the page.
  ignoreURLParametersMatching: [/.*/],
  directoryIndex: 'index.html',
  // A new build's worker takes over at once and drops the old build's copies; offline.js decides
  // whether the page reloads.
  skipWaiting: true,
  clientsClaim: true,
  cleanupOutdatedCaches: true,
  maximumFileSizeToCacheInBytes: 16 * 1024 * 1024,
});
for (const w of warnings) console.warn('make_offline: ' + w);
if (!count) throw new Error(`make_offline: no files in ${site}`);

// A copy is rewritten only when it changes, so that a server serving the site meanwhile never
// reads half a file.
function writeIfChanged(file, data) {
  try {
    if (readFileSync(file).equals(data)) return;
  } catch {
    // Not there yet.
  }
  writeFileSync(`${file}.tmp`, data);
  renameSync(`${file}.tmp`, file);
}

let plain = 0;
for (const name of readdirSync(site)) {
  const file = join(site, name);
  if (compressed.test(name) || !statSync(file).isFile()) continue;
  const body = readFileSync(file);
  plain += body.length;
  if (packed.test(name)) {
    for (const ext of ['gz', 'br']) rmSync(`${file}.${ext}`, { force: true });
    continue;
  }
  const versions = {
    gz: gzipSync(body, { level: 9 }),
    br: brotliCompressSync(body, {
      params: {
        [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
        [constants.BROTLI_PARAM_SIZE_HINT]: body.length,
      },
    }),
  };
  for (const [ext, data] of Object.entries(versions)) {
    // A tiny file can grow: the plain file is sent rather than a larger copy.
    if (data.length < body.length) writeIfChanged(`${file}.${ext}`, data);
    else rmSync(`${file}.${ext}`, { force: true });
  }
}
// Copies whose file is gone (from an older build) would otherwise still be served.
for (const name of readdirSync(site)) {
  if (compressed.test(name)) {
    try {
      statSync(join(site, name.replace(compressed, '')));
    } catch {
      rmSync(join(site, name));
    }
  }
}
console.log(`make_offline: ${count} files precached (${size} bytes, ${plain} with sw.js)`);
