// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A small static server for the site, on the loopback address only: node serve.mjs DIR PORT.
// Serves the files of DIR with their types (the .wasm as application/wasm, which the browser
// needs to compile it while it loads) and nothing outside DIR; a file's precompressed copy
// (FILE.br, FILE.gz, made at build time) goes to a browser that accepts it. Port 0 takes a free
// port; the first line printed says which.
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

const usage = 'usage: node serve.mjs DIR PORT';
if (process.argv.length > 4) {
  console.error(usage);
  process.exit(2);
}
const root = resolve(process.argv[2] || '.');
const port = Number(process.argv[3] || 8640);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`serve.mjs: the port must be a number from 0 to 65535, not '${process.argv[3]}'`);
  process.exit(2);
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.css': 'text/css; charset=utf-8',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
};
// In the order of preference: brotli is the smaller.
const encodings = [['br', '.br'], ['gzip', '.gz']];

// The encodings that the request's Accept-Encoding allows (q=0 forbids one, * stands for all).
function accepted(header) {
  const allowed = new Set();
  let star = false;
  const refused = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    if (!name) continue;
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    const zero = q !== undefined && Number(q.slice(2)) === 0;
    if (name === '*') star = !zero;
    else if (zero) refused.add(name);
    else allowed.add(name);
  }
  return (name) => !refused.has(name) && (allowed.has(name) || star);
}

// The site's own files and nothing else. Two exceptions, each for something the page makes
// itself: compiling the program's WebAssembly counts as 'eval' to the browser, and without
// 'wasm-unsafe-eval' it refuses to instantiate mustrina.wasm; the printed page and the icon in
// the page are pictures written as data: addresses. The page's inline style is allowed by its
// hash, so a style that is not in the file as served is still refused.
function securityPolicy(styleHashes) {
  return [
    "default-src 'self'",
    "script-src 'self' 'wasm-unsafe-eval'",
    ["style-src 'self'", ...styleHashes.map((h) => `'sha256-${h}'`)].join(' '),
    "img-src 'self' data:",
    "object-src 'none'",
    "base-uri 'self'",
    "form-action 'self'",
    "frame-ancestors 'self'",
  ].join('; ');
}

function inlineStyleHashes(html) {
  const hashes = [];
  for (const [, css] of html.toString('utf8').matchAll(/<style[^>]*>([\s\S]*?)<\/style>/gi))
    hashes.push(createHash('sha256').update(css, 'utf8').digest('base64'));
  return hashes;
}

async function readVariant(file, acceptEncoding) {
  const accepts = accepted(acceptEncoding);
  let hasVariants = false;
  for (const [encoding, suffix] of encodings) {
    try {
      const body = await readFile(file + suffix);
      hasVariants = true;
      if (accepts(encoding)) return { body, encoding, hasVariants };
    } catch {
      // No such copy (a PNG has none): the next one, or the file itself.
    }
  }
  return { body: await readFile(file), encoding: null, hasVariants };
}

const server = createServer(async (request, response) => {
  let path;
  try {
    path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  } catch {
    response.writeHead(400).end();
    return;
  }
  if (path.endsWith('/')) path += 'index.html';
  const file = normalize(join(root, path));
  if (file !== root && !file.startsWith(root + sep)) {
    response.writeHead(403).end();
    return;
  }
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  const common = { 'X-Content-Type-Options': 'nosniff' };
  try {
    const { body, encoding, hasVariants } = await readVariant(file, request.headers['accept-encoding']);
    const type = extname(file);
    const headers = {
      ...common,
      'Content-Type': types[type] || 'application/octet-stream',
      'Content-Length': body.length,
      'Cache-Control': 'no-cache',
      'Content-Security-Policy':
        securityPolicy(type === '.html' ? inlineStyleHashes(encoding ? await readFile(file) : body) : []),
    };
    if (encoding) headers['Content-Encoding'] = encoding;
    // A cache between here and the browser must keep the copies apart.
    if (hasVariants) headers.Vary = 'Accept-Encoding';
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : body);
  } catch {
    response.writeHead(404, { ...common, 'Content-Type': 'text/plain; charset=utf-8' })
      .end('not found\n');
  }
});

server.on('error', (error) => {
  const why = {
    EADDRINUSE: 'the port is taken (another server runs there; choose another port)',
    EACCES: 'not allowed to use that port',
  }[error.code] || error.message;
  console.error(`serve.mjs: cannot serve at 127.0.0.1:${port}: ${why}`);
  process.exit(1);
});

server.listen(port, '127.0.0.1', () => {
  const { port: bound } = server.address();
  // The first line says where, so that a script that asked for port 0 can read it.
  console.log(`serving ${root} at http://127.0.0.1:${bound}/ (Ctrl+C ends)`);
});
