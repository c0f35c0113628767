// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The page's keyboard against mustrina-replay: a dialog typed in the browser leaves the same
// state as the same keys replayed, key D prints the same bytes (and opens the print view), the
// browser keeps its own keys while the screen lacks the focus, and Escape ends the program with
// a page that offers to start again.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  openPage, replay, sleep, startBrowser, startServer, state, typeKey, waitFor, withTemp,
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

// Where the ball is and how many passes ran depend on real time; everything else must match.
function withoutTiming(s) {
  const { passes, pattern_passes, ball_x, ball_y, dir_x, dir_y, ...rest } = s;
  return rest;
}

describe('the keyboard', () => {
  test('a dialog typed in the browser gives the state of the same keys replayed', async () => {
    const page = await openPage(browser, server);
    await page.keyboard.press('F2');
    await sleep(500);
    await page.keyboard.press('Space');
    await sleep(400);
    const type = async (text) => {
      await page.keyboard.type(text, { delay: 30 });
      await page.keyboard.press('Enter', { delay: 30 });
      await sleep(100);
    };
    await type('55'); // X, above 40: corrected with a beep
    await type('7'); // Y
    await type(''); // H stays
    // Farbe I: a tile text with an umlaut, typed on a German keyboard's key left of Enter.
    await typeKey(page, { key: 'Ä', code: 'Quote', text: 'Ä', keyCode: 222, modifiers: 8 });
    await type('bc');
    await type('9'); // Farbe A
    await type('15'); // Ballgr.
    await type('20'); // Segment above Ballgr.: corrected with a beep
    await sleep(1500);
    const shown = await state(page);
    await withTemp(async (dir) => {
      const replayed = replay([
        'wait 1', 'key F2', 'wait 0.5', 'key Space', 'wait 0.4',
        'type 55', 'key Enter', 'wait 0.1', 'type 7', 'key Enter', 'wait 0.1', 'key Enter',
        'wait 0.1', 'type Äbc', 'key Enter', 'wait 0.1', 'type 9', 'key Enter', 'wait 0.1',
        'type 15', 'key Enter', 'wait 0.1', 'type 20', 'key Enter', 'wait 1.5',
      ].join('\n'), dir);
      assert.deepEqual(withoutTiming(shown), withoutTiming(replayed.state));
    });
    assert.equal(shown.tile_text, 'Äbc');
    assert.equal(shown.param_x, 40);
    assert.equal(shown.param_s, 15);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('key D prints the value list as a page and opens the print view', async () => {
    const page = await openPage(browser, server);
    await page.keyboard.press('F2');
    await sleep(300);
    await page.keyboard.press('d');
    await waitFor(() => page.evaluate(() => window.printCalls === 1), 5000, 'the print view');
    const printed = Buffer.from(await page.evaluate(() => Array.from(window.mustrina.printed())));
    // The page as text in the print font: 60 lines, the heading among them.
    const text = await page.evaluate(() => document.querySelector('#printout pre').textContent);
    assert.equal(text.split('\n').length, 60);
    assert.ok(text.includes('Werteliste für > MUSTRINA <'));
    await withTemp(async (dir) => {
      const replayed = replay('wait 1\nkey F2\nwait 0.3\nkey D\nwait 3', dir);
      assert.ok(replayed.printed.length > 4000);
      assert.ok(printed.equals(replayed.printed), 'the printed bytes differ from the replay\'s');
    });
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the browser keeps its keys while the screen lacks the focus; letters still count', async () => {
    const page = await openPage(browser, server);
    await page.keyboard.press('F2');
    await sleep(300);
    await page.focus('#fullscreen');
    await page.keyboard.press('ArrowDown');
    await sleep(300);
    assert.equal((await state(page)).tempo, 5555);
    await page.keyboard.press('k');
    await waitFor(async () => (await state(page)).click_on === 1, 3000, 'the click switch');
    // A click on the black beside the screen gives the screen the focus.
    await page.mouse.click(20, 20);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    await page.keyboard.press('ArrowDown');
    await waitFor(async () => (await state(page)).tempo === 5926, 3000, 'cursor down');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the screen is scaled by whole numbers and goes full screen and back', async () => {
    const page = await openPage(browser, server, '', { viewport: { width: 1920, height: 1100 } });
    const size = () => page.$eval('#screen', (c) => [c.style.width, c.style.height]);
    // 1920 x 1100 less the controls and the button bar: twice the size, with black around it.
    assert.deepEqual(await size(), ['1280px', '960px']);
    await page.setViewport({ width: 1000, height: 700 });
    await waitFor(async () => (await size())[0] === '640px', 3000, 'scale 1');
    await page.click('#fullscreen');
    await waitFor(() => page.evaluate(() => document.fullscreenElement?.id === 'stage'),
      3000, 'full screen');
    // The focus is back on the screen, where Alt+Enter leaves full screen as in the window.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await waitFor(() => page.evaluate(() => document.fullscreenElement === null), 3000,
      'the end of full screen');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('Escape ends the program; the page offers to start again', async () => {
    const page = await openPage(browser, server, 'x=4&y=4');
    await page.keyboard.press('F2');
    await sleep(300);
    await page.keyboard.press('Escape');
    await waitFor(() => page.evaluate(() => window.mustrina.ended()), 5000, 'the end');
    assert.equal(await page.$eval('#ended', (e) => e.hidden), false);
    assert.match(await page.$eval('#ended-text', (e) => e.textContent), /has ended/);
    // The values stay in the address, so that starting again starts with them.
    await Promise.all([page.waitForNavigation(), page.click('#restart')]);
    await waitFor(() => page.evaluate(() => window.mustrina && window.mustrina.running()),
      10000, 'the program to start again');
    assert.equal(await page.evaluate(() => location.hash), '#x=4&y=4&h=0&i=4&a=14&b=22&s=22');
    await page.keyboard.press('F2');
    await waitFor(async () => (await state(page)).passes > 0, 5000, 'the first pass');
    assert.equal((await state(page)).param_x, 4);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
