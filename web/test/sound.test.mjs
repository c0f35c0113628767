// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The sound of a short session in the browser against mustrina-replay of the same keys: the
// tempo-limit tunes, the sweep of an unknown key and the clicks at the walls, part by part.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, parts, replay, sleep, startBrowser, startServer, waitFor, withTemp } from './support.mjs';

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

// A click is three tones from 4300..4400 Hz down by 1000 Hz; which one depends on the random
// numbers drawn since the intro, and how many clicks on real time. Everything before the first
// click is the same tone for tone.
function split(log) {
  const all = parts(log);
  const first = all.findIndex(([f]) => f >= 4300);
  return first < 0 ? { before: all, clicks: [] } : { before: all.slice(0, first), clicks: all.slice(first) };
}

function clickGroups(clicks) {
  const groups = [];
  for (let i = 0; i < clicks.length; i += 3) groups.push(clicks.slice(i, i + 3));
  return groups;
}

test('tempo keys, an unknown key and the click sound as in the replay', async () => {
  const page = await openPage(browser, server);
  const steps = [];
  // The browser's names of keys and the replay script's.
  const scripted = { ArrowDown: 'Down' };
  const key = async (name, seconds) => {
    await page.keyboard.press(name);
    steps.push(`key ${scripted[name] || name}`);
    if (seconds) await wait(seconds);
  };
  const wait = async (seconds) => {
    await sleep(seconds * 1000);
    steps.push(`wait ${seconds}`);
  };
  steps.push('wait 1');
  await key('F2', 0.5);
  // The steps of 40 make the ball meet the walls often.
  await key('Space', 0.4);
  for (const k of ['4', '0', 'Enter', '4', '0', 'Enter', 'Enter', 'Enter', 'Enter', 'Enter', 'Enter'])
    await key(k, 0.05);
  await wait(0.5);
  // Four times slower: the tempo reaches its limit twice, each time with its tune.
  for (let i = 0; i < 4; ++i) await key('ArrowDown', 0.3);
  await key('x', 1.2);
  await key('k', 2.5);
  await key('k', 0.5);

  const web = await page.evaluate(() => window.mustrina.soundLog());
  const sound = await page.evaluate(() => window.mustrina.sound());
  await withTemp(async (dir) => {
    const replayed = replay(steps.join('\n'), dir);
    const w = split(web);
    const r = split(replayed.soundLog);
    // Two tunes of a note and its rest, then the sweep of 33 tones.
    assert.equal(r.before.length, 2 * 2 + 33);
    assert.deepEqual(w.before, r.before);
    assert.ok(w.clicks.length >= 3 && r.clicks.length >= 3, 'no click in the browser or the replay');
    const shape = (group) => group.map(([f, p], i) => [f - group[0][0] + 1000 * i, p]);
    const expected = shape(clickGroups(r.clicks)[0]);
    for (const group of clickGroups(w.clicks)) {
      assert.ok(group[0][0] >= 4300 && group[0][0] <= 4400, `a click starts at ${group[0][0]} Hz`);
      assert.deepEqual(shape(group), expected);
    }
  });
  // The output was opened by the first key and has been playing the stream.
  assert.ok(sound.rate > 0, 'no audio output');
  assert.ok(sound.audible > 1000, `only ${sound.audible} audible samples`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the stream sent to the audio output plays the sweep at its pitches', async () => {
  const page = await openPage(browser, server, '', { captureSound: true });
  await page.keyboard.press('F2');
  await sleep(500);
  await page.keyboard.press('x');
  await sleep(1200);
  const { rate } = await page.evaluate(() => window.mustrina.sound());
  const chunks = await page.evaluate(() => window.streamChunks);
  assert.ok(rate > 0 && chunks.length > 0, 'no stream');
  // The pieces follow one another without a gap or an overlap.
  for (let i = 1; i < chunks.length; ++i)
    assert.equal(chunks[i].start, chunks[i - 1].start + chunks[i - 1].samples.length);
  const v = chunks.flatMap((c) => c.samples);
  let first = -1;
  let last = -1;
  v.forEach((x, i) => {
    if (Math.abs(x) > 0.01) {
      if (first < 0) first = i;
      last = i;
    }
  });
  assert.ok(first >= 0, 'the stream is silent');
  // 13 tones from 800 Hz up to 2000 Hz, then 20 from 2000 Hz down to 100 Hz, each 6 periods of
  // the 582.6 Hz sound clock, with nothing between them.
  const tone = (6 * rate) / 582.6;
  const length = (last - first + 1) / tone;
  assert.ok(length > 0.92 * 33 && length < 1.08 * 33, `the sweep lasts ${length.toFixed(1)} tones`);
  for (let k = 0; k < 33; ++k) {
    const want = k < 13 ? 800 + 100 * k : 2000 - 100 * (k - 13);
    if (want < 500) continue;
    const from = Math.floor(first + (k + 0.2) * tone);
    const to = Math.floor(first + (k + 0.8) * tone);
    const crossings = [];
    for (let i = from + 1; i <= to; ++i)
      if (v[i - 1] < 0 && v[i] >= 0) crossings.push(i - 1 + v[i - 1] / (v[i - 1] - v[i]));
    const got = ((crossings.length - 1) * rate) / (crossings.at(-1) - crossings[0]);
    assert.ok(got > 0.95 * want && got < 1.05 * want, `tone ${k + 1} is ${got.toFixed(0)} Hz, not ${want}`);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});
