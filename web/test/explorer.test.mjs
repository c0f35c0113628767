// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The pattern's controls beside the screen: values set through the named inputs give the state
// and the screen of mustrina-render with the same values; Back returns to the pattern before;
// "random" gives an address that draws its pattern again after a reload; values out of range are
// corrected as the dialog corrects them; an address edited in the open tab starts its pattern.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  openPage, render, replay, screen, sleep, startBrowser, startServer, state, waitFor, waitStill,
  withTemp,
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

const hash = (page) => page.evaluate(() => location.hash.replace(/^#/, ''));

// Sets the named inputs and sends the last one a change event, as a person's script would.
async function setValues(page, values) {
  await page.evaluate((v) => {
    const form = document.getElementById('values');
    let last = null;
    for (const [name, value] of Object.entries(v)) {
      const input = form.elements.namedItem(name);
      if (input.type === 'checkbox') input.checked = value;
      else input.value = value;
      last = input;
    }
    last.dispatchEvent(new Event('change', { bubbles: true }));
  }, values);
}

// The address's values as mustrina-render's options.
function renderArgs(fragment) {
  const args = [];
  for (const part of fragment.split('&')) {
    const [name, value] = part.split('=');
    if (name === 'tile') args.push('--tile', decodeURIComponent(value));
    else if (name === 'mirror') { if (value === '1') args.push('--mirror'); }
    else if (name === 'colour') { if (value === '0') args.push('--colour-off'); }
    else args.push('--' + name, value);
  }
  return args;
}

// Pauses the page with P and compares its screen with mustrina-render for the passes reached.
async function assertScreenIsRendered(page, fragment) {
  await page.keyboard.press('p');
  const frozen = await waitStill(page);
  assert.ok(frozen.pattern_passes > 0, 'no pass of the pattern ran');
  const shown = await screen(page);
  await withTemp(async (dir) => {
    const expected = render([...renderArgs(fragment), '--passes', String(frozen.pattern_passes)], dir);
    const differing = shown.reduce((n, v, i) => n + (v !== expected[i] ? 1 : 0), 0);
    assert.equal(differing, 0, `${differing} pixels differ after ${frozen.pattern_passes} passes of ${fragment}`);
  });
  await page.keyboard.press('p');
  await waitFor(async () => (await page.evaluate(() => window.mustrina.activity())) === 'passes',
    5000, 'the pause to end');
  return frozen;
}

const waitForPattern = (page, fragment) => waitFor(async () => (await hash(page)) === fragment &&
  (await state(page)).pattern_passes > 30, 10000, `the pattern ${fragment}`);

describe('the pattern\'s controls', () => {
  test('the named inputs start the pattern that mustrina-render draws; Back returns to the one before', async () => {
    const page = await openPage(browser, server);
    const names = await page.evaluate(() => ({
      inputs: [...document.querySelectorAll('#values input')].map((i) => i.name),
      buttons: [...document.querySelectorAll('button[name]')].map((b) => b.name),
      ranges: ['x', 'b', 's'].map((n) => {
        const i = document.querySelector(`input[name=${n}]`);
        return [Number(i.min), Number(i.max)];
      }),
      gallery: document.querySelector('a[href="gallery.html"]') !== null,
    }));
    assert.deepEqual(names.inputs, ['x', 'y', 'h', 'i', 'a', 'b', 's', 'tile', 'mirror', 'colour']);
    for (const b of ['random', 'share', 'record', 'keyboard', 'fullscreen', 'save'])
      assert.ok(names.buttons.includes(b), `no button ${b}`);
    assert.deepEqual(names.ranges, [[1, 40], [5, 22], [1, 22]]);
    assert.ok(names.gallery, 'no link to the gallery');
    // On a desktop the program's keys are there when asked for.
    const barShown = () => page.evaluate(() => !document.getElementById('keys').hidden);
    assert.equal(await barShown(), false);
    await page.click('button[name=keys]');
    assert.equal(await barShown(), true);

    await page.keyboard.press('F2');
    await waitFor(async () => (await state(page)).passes > 0, 5000, 'the first pass');
    const first = 'x=9&y=9&h=14&i=1&a=11&b=22&s=18';
    await setValues(page, { x: 9, y: 9, h: 14, i: 1, tile: '', a: 11, b: 22, s: 18, mirror: false, colour: true });
    await waitForPattern(page, first);
    const s = await state(page);
    assert.deepEqual([s.param_x, s.param_y, s.param_h, s.colour_i, s.colour_a, s.param_b, s.param_s],
      [9, 9, 14, 1, 11, 22, 18]);
    await assertScreenIsRendered(page, first);

    const second = 'x=3&y=7&h=0&tile=%C3%84b%20c&a=14&b=15&s=12&mirror=1&colour=0';
    await setValues(page, { x: 3, y: 7, h: 0, a: 14, b: 15, s: 12, tile: 'Äb c', mirror: true, colour: false });
    await waitForPattern(page, second);
    await assertScreenIsRendered(page, second);

    await page.goBack();
    await waitForPattern(page, first);
    assert.equal(await page.evaluate(() => document.querySelector('input[name=x]').value), '9');
    await assertScreenIsRendered(page, first);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('values out of range are corrected as the dialog corrects them', async () => {
    const page = await openPage(browser, server);
    await page.keyboard.press('F2');
    await waitFor(async () => (await state(page)).passes > 0, 5000, 'the first pass');
    await setValues(page, { x: 55, y: 0, h: 21, i: 99, tile: '', a: 0, b: 10, s: 30, mirror: false, colour: true });
    const corrected = 'x=40&y=1&h=20&i=15&a=1&b=10&s=10';
    await waitForPattern(page, corrected);
    const shown = await page.evaluate(() => ['x', 'y', 'h', 'i', 'a', 'b', 's'].map(
      (n) => document.querySelector(`input[name=${n}]`).value));
    assert.deepEqual(shown, ['40', '1', '20', '15', '1', '10', '10']);
    // A tile text of one or two characters is Farbe I, as the dialog reads it.
    await setValues(page, { tile: '7' });
    await waitForPattern(page, 'x=40&y=1&h=20&i=7&a=1&b=10&s=10');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('"random" gives an address that draws the same pattern after a reload', async () => {
    const page = await openPage(browser, server);
    await page.keyboard.press('F2');
    await waitFor(async () => (await state(page)).passes > 0, 5000, 'the first pass');
    const before = await hash(page);
    await page.click('button[name=random]');
    const address = await waitFor(async () => {
      const h = await hash(page);
      return h !== before && (await state(page)).pattern_passes > 0 ? h : null;
    }, 10000, 'a random pattern');
    const values = await state(page);
    await page.reload();
    await waitFor(() => page.evaluate(() => window.mustrina && window.mustrina.running()), 10000, 'the program');
    assert.equal(await hash(page), address);
    await page.keyboard.press('F2');
    await waitForPattern(page, address);
    const again = await state(page);
    for (const k of ['param_x', 'param_y', 'param_h', 'colour_i', 'colour_a', 'param_b', 'param_s', 'mirror_on'])
      assert.equal(again[k], values[k], k);
    await assertScreenIsRendered(page, address);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('an address edited in the open tab starts its pattern; a change waits for the dialog', async () => {
    const page = await openPage(browser, server);
    await page.keyboard.press('F2');
    await waitFor(async () => (await state(page)).passes > 0, 5000, 'the first pass');
    const edited = 'x=5&y=7&h=2&i=3&a=12&b=18&s=9';
    await page.evaluate((f) => { location.hash = '#' + f; }, edited);
    await waitForPattern(page, edited);
    await assertScreenIsRendered(page, edited);

    // In the dialog the change waits; the dialog's values start first, then the change.
    await page.keyboard.press('Space');
    await waitFor(async () => (await page.evaluate(() => window.mustrina.activity())) === 'dialog',
      5000, 'the dialog');
    await setValues(page, { x: 2 });
    await sleep(300);
    assert.equal((await state(page)).param_x, 5);
    for (let k = 0; k < 7; ++k) await page.keyboard.press('Enter', { delay: 30 });
    await waitForPattern(page, 'x=2&y=7&h=2&i=3&a=12&b=18&s=9');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('"share" copies the address where the browser has no share sheet', async () => {
    const page = await openPage(browser, server, 'x=4&y=5');
    await page.keyboard.press('F2');
    await waitFor(async () => (await hash(page)).startsWith('x=4&y=5&'), 5000, 'the address');
    await page.evaluate(() => { delete Navigator.prototype.share; });
    await page.click('button[name=share]');
    const note = await waitFor(() => page.evaluate(() => document.getElementById('share-note').textContent),
      5000, 'the note');
    assert.match(note, /cop/i);
    await page.close();
  });

  test('mustrina-replay\'s state counts the passes of the pattern on the screen', async () => {
    await withTemp(async (dir) => {
      const { state: s } = replay(['wait 1', 'key F2', 'wait 0.5', 'key Backspace', 'wait 0.2'].join('\n'), dir);
      assert.ok(s.pattern_passes > 0 && s.pattern_passes < s.passes, JSON.stringify(s));
    });
  });
});
