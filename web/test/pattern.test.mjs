// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The page with a pattern in its address shows exactly what mustrina-render draws for the same
// values and passes, writes the values back into the address, ignores bad values one by one,
// and saves the screen as a PNG of the same colours.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  openPage, render, screen, sleep, startBrowser, startServer, state, waitFor, waitStill, withTemp,
} from './support.mjs';

let server;
let browser;
before(async () => {
  server = await startServer();
  browser = await startBrowser();
});
after(async () => {
  await browser?.close();
  server?.close();
});

// The address, the same values for mustrina-render, and the address the page writes back.
const cases = [
  {
    fragment: 'x=9&y=9&h=14&i=1&a=11&b=22&s=18',
    args: ['--x', '9', '--y', '9', '--h', '14', '--i', '1', '--a', '11', '--b', '22', '--s', '18'],
    written: 'x=9&y=9&h=14&i=1&a=11&b=22&s=18',
  },
  {
    // A tile text with an umlaut and a blank, the mirror, the colour switch off.
    fragment: 'x=3&y=7&b=15&s=12&tile=%C3%84b%20c&mirror=1&colour=0',
    args: ['--x', '3', '--y', '7', '--b', '15', '--s', '12', '--tile', 'Äb c', '--mirror', '--colour-off'],
    written: 'x=3&y=7&h=0&tile=%C3%84b%20c&a=14&b=15&s=12&mirror=1&colour=0',
  },
];

describe('a pattern from the address', () => {
  for (const c of cases) {
    test(`#${c.fragment} equals mustrina-render pixel for pixel`, async () => {
      const page = await openPage(browser, server, c.fragment);
      // The intro keeps the address as it was given.
      assert.equal(await page.evaluate(() => location.hash), '#' + c.fragment);
      await page.keyboard.press('F2');
      await sleep(2500);
      await page.keyboard.press('p');
      const frozen = await waitStill(page);
      assert.ok(frozen.passes > 10, `only ${frozen.passes} passes ran`);
      const shown = await screen(page);
      await withTemp(async (dir) => {
        const expected = render([...c.args, '--passes', String(frozen.passes)], dir);
        assert.equal(shown.length, 307200);
        const differing = shown.reduce((n, v, i) => n + (v !== expected[i] ? 1 : 0), 0);
        assert.equal(differing, 0, `${differing} pixels differ after ${frozen.passes} passes`);
      });
      assert.equal(await page.evaluate(() => location.hash), '#' + c.written);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test('bad values are ignored one by one, each with a line in the console', async () => {
    const page = await openPage(browser, server, 'x=55&y=abc&b=10&tile=ab&s=07&zoom=2&i=2.5');
    await page.keyboard.press('F2');
    await waitFor(async () => (await state(page)).passes > 0, 5000, 'the first pass');
    const s = await state(page);
    assert.deepEqual(
      [s.param_x, s.param_y, s.param_b, s.param_s, s.colour_i, s.tile_text],
      [8, 8, 10, 7, 2.5, '']);
    const lines = page.warnings.filter((w) => w.startsWith('mustrina: address:'));
    assert.equal(lines.length, 4, lines.join('\n'));
    for (const part of ['x=55', 'y=abc', 'tile=ab', 'zoom=2'])
      assert.ok(lines.some((l) => l.includes(`'${part}'`)), `no line for ${part}`);
    await waitFor(async () => (await page.evaluate(() => location.hash)) ===
      '#x=8&y=8&h=0&i=2.5&a=14&b=10&s=7', 3000, 'the address to show the values');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the address follows the values and "save picture" saves the screen with its recipe', async () => {
    const page = await openPage(browser, server, 'x=5&y=6');
    await page.keyboard.press('F2');
    await sleep(300);
    await page.keyboard.press('s'); // the mirror
    await waitFor(async () => (await page.evaluate(() => location.hash)).endsWith('&mirror=1'),
      3000, 'the mirror in the address');
    await page.keyboard.press('p');
    await waitStill(page);
    await withTemp(async (dir) => {
      const cdp = await page.createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
      await page.click('#save');
      const name = await waitFor(() => readdirSync(dir).find((f) => f.endsWith('.png')),
        15000, 'the saved picture');
      assert.equal(name, 'mustrina-x5-y6-h0-i4-a14-b22-s22-mirror1.png');
      // The PNG decoded by the browser itself has the screen's colours at every pixel.
      const png = readFileSync(join(dir, name)).toString('base64');
      const mismatches = await page.evaluate(async (data) => {
        // (Not fetched from a data: address: the site's security policy refuses that.)
        const blob = new Blob([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))]);
        const bitmap = await createImageBitmap(blob);
        const c = new OffscreenCanvas(bitmap.width, bitmap.height);
        const g = c.getContext('2d');
        g.drawImage(bitmap, 0, 0);
        const rgba = g.getImageData(0, 0, c.width, c.height).data;
        const palette = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500,
          0xaaaaaa, 0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
        const screen = window.mustrina.screen();
        if (c.width !== 640 || c.height !== 480) return -1;
        let bad = 0;
        for (let i = 0; i < screen.length; ++i) {
          const rgb = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
          if (rgb !== palette[screen[i]]) ++bad;
        }
        return bad;
      }, png);
      assert.equal(mismatches, 0);
      // It carries its recipe: mustrina-render --from draws the same work area again.
      const shown = await screen(page);
      const redrawn = render(['--from', join(dir, name)], dir);
      const workArea = 640 * 384;
      assert.ok(redrawn.subarray(0, workArea).equals(shown.subarray(0, workArea)),
        'mustrina-render --from the saved picture draws its work area');
      await cdp.detach();
    });
    // The button gave the focus back to the screen: P ends the pause from there.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
