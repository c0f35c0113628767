// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The page as the common checkers see it: axe-core finds no accessibility violation, html-validate
// no error in the built page, and Lighthouse (its default mobile settings: a phone's screen, a
// slow network and a slow processor, simulated) scores at least 95 in Performance,
// Accessibility, Best Practices and SEO.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { HtmlValidate } from 'html-validate';
import lighthouse from 'lighthouse';
import { openPage, site, startBrowser, startServer, waitFor } from './support.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const MIN_SCORE = 95;

let server;
before(async () => {
  server = await startServer();
});
after(() => server?.close());

describe('checkers', () => {
  let browser;
  before(async () => {
    browser = await startBrowser();
  });
  after(() => browser?.close());

  // Each state that shows other parts of the page: the intro, a pattern running, the end page.
  test('axe-core finds no violation', async () => {
    for (const [viewport, label] of [[null, 'desktop'], [{ width: 390, height: 844, isMobile: true,
      hasTouch: true, deviceScaleFactor: 3 }, 'phone']]) {
      const page = await openPage(browser, server, 'x=3&y=2', viewport ? { viewport } : {});
      // Evaluated rather than added as a script: the site's policy refuses inline scripts.
      await page.evaluate(axeSource);
      const check = async (when) => {
        const { violations } = await page.evaluate(() => window.axe.run(document));
        const found = violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`);
        assert.deepEqual(found, [], `${label}, ${when}`);
      };
      await check('intro');
      await page.focus('#screen');
      await page.keyboard.press('F2');
      await waitFor(() => page.evaluate(() => window.mustrina.state().passes > 0), 10000, 'passes');
      await check('pattern');
      await page.keyboard.press('Escape');
      await waitFor(() => page.evaluate(() => window.mustrina.ended()), 10000, 'the end');
      await check('end page');
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  });

  test('html-validate finds no error in the built page', async () => {
    const validator = new HtmlValidate({ extends: ['html-validate:recommended'] });
    const report = await validator.validateFile(join(site, 'index.html'));
    const messages = report.results.flatMap((r) => r.messages)
      .map((m) => `${m.line}:${m.column} ${m.ruleId}: ${m.message}`);
    assert.deepEqual(messages, []);
  });
});

// A Lighthouse run in a browser of its own, so that nothing is cached from an earlier one.
async function lighthouseScores() {
  const browser = await startBrowser();
  try {
    const page = await browser.newPage();
    const { lhr } = await lighthouse(server.url, {
      output: 'json',
      logLevel: 'error',
      onlyCategories: ['performance', 'accessibility', 'best-practices', 'seo'],
    }, undefined, page);
    const scores = Object.fromEntries(Object.entries(lhr.categories)
      .map(([id, c]) => [id, Math.round(c.score * 100)]));
    const failed = Object.values(lhr.audits)
      .filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode !== 'informative' &&
        a.scoreDisplayMode !== 'manual' && a.scoreDisplayMode !== 'notApplicable')
      .map((a) => `${a.id} (${a.displayValue || a.score})`);
    return { scores, failed, runtimeError: lhr.runtimeError };
  } finally {
    await browser.close();
  }
}

// Performance is a measurement on a shared machine, whose other work can take the processor away
// from the page during a run: the best of up to three runs counts. The other categories are
// checks of the page itself and must pass in the first run.
test('Lighthouse scores at least 95 in each category', { timeout: 600000 }, async () => {
  const first = await lighthouseScores();
  assert.equal(first.runtimeError, undefined);
  for (const id of ['accessibility', 'best-practices', 'seo'])
    assert.ok(first.scores[id] >= MIN_SCORE, `${id} ${first.scores[id]}: ${first.failed.join(', ')}`);
  const performance = [first.scores.performance];
  while (Math.max(...performance) < MIN_SCORE && performance.length < 3)
    performance.push((await lighthouseScores()).scores.performance);
  console.log(`Lighthouse: ${JSON.stringify(first.scores)}, performance runs ${performance.join(', ')}`);
  assert.ok(Math.max(...performance) >= MIN_SCORE,
    `performance ${performance.join(', ')}: ${first.failed.join(', ')}`);
});
