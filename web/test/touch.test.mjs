// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A phone: at a 390 x 844 touch screen the page shows the screen across the page's width with
// the program's keys below it; a tap leaves the intro and shows the address's pattern, exactly
// as mustrina-render draws it; the on-screen keys and the device keyboard drive the help panel
// and the dialog as the same keys do in mustrina-replay.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  openPage, render, replay, screen, startBrowser, startServer, state, waitFor, waitStill, withTemp,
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

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

const activity = (page) => page.evaluate(() => window.mustrina.activity());

// Where the ball is and how many passes ran depend on real time; everything else must match.
function withoutTiming(s) {
  const { passes, pattern_passes, ball_x, ball_y, dir_x, dir_y, ...rest } = s;
  return rest;
}

describe('a phone', () => {
  test('a tap leaves the intro and the address\'s pattern equals mustrina-render', async () => {
    const page = await openPage(browser, server, 'x=9&y=9&h=14&i=1&a=11&b=22&s=18', { viewport: PHONE });
    const sizes = await page.evaluate(() => ({
      page: document.documentElement.clientWidth,
      screen: document.getElementById('screen').getBoundingClientRect().width,
      keys: !document.getElementById('keys').hidden,
      rendering: getComputedStyle(document.getElementById('screen')).imageRendering,
    }));
    assert.ok(sizes.screen >= 0.95 * sizes.page, `the screen is ${sizes.screen} of ${sizes.page} px`);
    assert.ok(sizes.screen <= sizes.page, `the screen is ${sizes.screen} of ${sizes.page} px`);
    assert.equal(sizes.rendering, 'pixelated');
    assert.ok(sizes.keys, 'the key bar shows by itself on a touch screen');
    assert.equal(await activity(page), 'intro');

    const tapped = Date.now();
    await page.tap('#screen');
    await waitFor(async () => (await state(page)).pattern_passes > 0, 10000, 'the pattern');
    // Within 2 s on an idle machine; the benchmark gives the figure.
    console.log(`# the pattern's first pass ${Date.now() - tapped} ms after the tap`);
    await waitFor(async () => (await state(page)).pattern_passes > 20, 10000, 'some passes');
    await page.tap('[data-key="P"]');
    const frozen = await waitStill(page);
    assert.equal(await activity(page), 'key wait');
    const shown = await screen(page);
    await withTemp(async (dir) => {
      const expected = render(['--x', '9', '--y', '9', '--h', '14', '--i', '1', '--a', '11',
        '--b', '22', '--s', '18', '--passes', String(frozen.pattern_passes)], dir);
      const differing = shown.reduce((n, v, i) => n + (v !== expected[i] ? 1 : 0), 0);
      assert.equal(differing, 0, `${differing} pixels differ after ${frozen.pattern_passes} passes`);
    });
    // A tap ends the pause as any key does.
    await page.tap('#screen');
    await waitFor(async () => (await activity(page)) === 'passes', 5000, 'the pause to end');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the on-screen keys open the help panel and drive the dialog as mustrina-replay', async () => {
    const page = await openPage(browser, server, '', { viewport: PHONE });
    await page.tap('#screen');
    await waitFor(async () => (await activity(page)) === 'passes', 5000, 'the intro to end');
    await page.tap('[data-key="F1"]');
    await waitFor(async () => (await activity(page)) === 'key wait', 5000, 'the help panel');
    await page.tap('#screen');
    await waitFor(async () => (await activity(page)) === 'passes', 5000, 'the help panel to close');

    await page.tap('[data-key="Space"]');
    await waitFor(async () => (await activity(page)) === 'dialog', 5000, 'the dialog');
    // The device's own keyboard: its characters reach the program as the PC's keys.
    await page.tap('button[name="keyboard"]');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
    const enter = () => page.tap('[data-key="Enter"]');
    const typed = async (text) => {
      await page.keyboard.type(text, { delay: 20 });
      await enter();
    };
    await typed('55'); // X above 40: corrected with a beep
    await typed('17'); // Y, with Backspace from the bar in between
    await typed(''); // H stays
    await typed('Äbc'); // Farbe I: a tile text with an umlaut
    await typed('9'); // Farbe A
    await page.keyboard.type('1', { delay: 20 });
    await page.tap('[data-key="Backspace"]');
    await typed('5'); // Ballgr.: 1, Backspace, 5
    await typed('20'); // Segment above Ballgr.: corrected
    await waitFor(async () => (await activity(page)) === 'passes', 5000, 'the dialog to end');
    await page.tap('[data-key="Up"]');
    await page.tap('[data-key="S"]');
    await waitFor(async () => (await state(page)).mirror_on === 1, 5000, 'the mirror');
    const shown = await state(page);
    await withTemp(async (dir) => {
      const replayed = replay([
        'wait 1', 'key Enter', 'wait 0.5', 'key F1', 'wait 0.5', 'key Enter', 'wait 0.5',
        // A key at a time, as the taps come: the type-ahead holds only a few.
        'key Space', 'wait 0.5', 'type 55', 'key Enter', 'wait 0.1', 'type 17', 'key Enter',
        'wait 0.1', 'key Enter', 'wait 0.1', 'type Äbc', 'key Enter', 'wait 0.1', 'type 9',
        'key Enter', 'wait 0.1', 'type 1', 'key Backspace', 'type 5', 'key Enter', 'wait 0.1',
        'type 20', 'key Enter', 'wait 0.5', 'key Up', 'wait 0.2', 'key S', 'wait 0.5',
      ].join('\n'), dir);
      assert.deepEqual(withoutTiming(shown), withoutTiming(replayed.state));
    });
    assert.equal(shown.tile_text, 'Äbc');
    assert.equal(shown.param_x, 40);
    assert.equal(shown.param_b, 5);
    assert.equal(shown.param_s, 5);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
