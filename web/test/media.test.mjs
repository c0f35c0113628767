// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// What the page makes besides the screen: a recording of the screen and its sound as a WebM with
// one video and one audio stream, as long as it was recorded, and key D's value list as a page
// whose PDF keeps its text, umlauts and line-drawing characters included.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { openPage, sleep, startBrowser, startServer, state, waitFor, withTemp } from './support.mjs';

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

function probe(file) {
  const out = execFileSync('ffprobe', ['-v', 'error', '-show_entries',
    'stream=codec_type,codec_name:packet=pts_time,duration_time,stream_index', '-of', 'json', file]);
  return JSON.parse(out);
}

describe('recordings and printouts', () => {
  test('"record" saves the screen and the sound as a WebM as long as the recording', async () => {
    const page = await openPage(browser, server, 'x=9&y=9&h=14&i=1&a=11&b=22&s=18&mirror=1');
    await page.keyboard.press('F2');
    await waitFor(async () => (await state(page)).passes > 0, 5000, 'the first pass');
    await page.keyboard.press('k'); // the click, so there is sound
    await withTemp(async (dir) => {
      const cdp = await page.createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
      await page.click('button[name=record]');
      await waitFor(() => page.evaluate(() =>
        document.querySelector('button[name=record]').getAttribute('aria-pressed') === 'true'),
      5000, 'the recording to start');
      assert.match(await page.evaluate(() => document.getElementById('status').textContent), /recording/);
      await sleep(3000);
      await page.click('button[name=record]');
      const name = await waitFor(() => readdirSync(dir).find((f) => f.endsWith('.webm')),
        15000, 'the saved recording');
      assert.equal(name, 'mustrina-x9-y9-h14-i1-a11-b22-s18-mirror1.webm');
      const info = probe(join(dir, name));
      assert.deepEqual(info.streams.map((s) => s.codec_type).sort(), ['audio', 'video']);
      // The recording's length is where its last packet ends.
      const end = Math.max(...info.packets.map((p) => Number(p.pts_time) + Number(p.duration_time || 0)));
      const times = await page.evaluate(() => window.mustrina.recorded());
      const recorded = (times.stopped - times.started) / 1000;
      assert.ok(recorded >= 3, `recorded for ${recorded} s`);
      assert.ok(Math.abs(end - recorded) <= 0.1 * recorded, `${end} s of video for ${recorded} s recorded`);
      await cdp.detach();
    });
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the print view\'s PDF keeps the value list as text', async () => {
    const page = await openPage(browser, server);
    await page.keyboard.press('F2');
    await sleep(300);
    await page.keyboard.press('d');
    await waitFor(() => page.evaluate(() => window.printCalls === 1), 10000, 'the print view');
    await withTemp(async (dir) => {
      const pdf = join(dir, 'page.pdf');
      writeFileSync(pdf, await page.pdf({ format: 'A4' }));
      // The text in the order it stands; pdftotext gives runs of blanks as one.
      const oneBlank = (t) => t.replace(/ +/g, ' ');
      const text = oneBlank(execFileSync('pdftotext', ['-raw', pdf, '-']).toString());
      for (const line of [
        'Werteliste für > MUSTRINA <',
        '┌────┬────┬────┬────┬────┬───────────┬─────────────────────────────┐',
        '│  X │  Y │  H │  B │  S │Gespeichert│         Bemerkungen         │',
        '├────┼────┼────┼────┼────┼───── als ─┼─────────────────────────────┤',
        'Fragen, Probleme, Wünsche ...',
      ]) assert.ok(text.includes(oneBlank(line)), `no "${line}" in:\n${text}`);
      assert.equal(execFileSync('pdfinfo', [pdf]).toString().match(/Pages:\s+(\d+)/)[1], '1');
    });
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
