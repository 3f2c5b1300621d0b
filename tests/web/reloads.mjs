// Every way a player comes back to a game's page plays it, on a plain
// static host, in a real browser: node reloads.mjs SITE_DIR GAME CASE
// [BROWSER].
//   reload        the browser's own reload (the reload button, F5: puppeteer's
//                 page.reload, not location.reload) right after the first
//                 visit, and again once the service worker is active: that
//                 page is the worker's
//   reload_ended  the browser's reload of a page whose game has ended
//   play_again    "Play again" after the game ended
//   back_forward  away to the index by the bar's link, back, forward to the
//                 index, back again
//   second_tab    a second tab on the same game plays, and the first one,
//                 brought to the front again, still does
//   new_version   a new version of the folder put in place of the served one,
//                 over the old version's worker: the reload plays the new
//                 files (the page and its script both), and the new worker
//                 then keeps only the new version's files
// "Plays": the first picture shows and the pictures change (harness.mjs's
// plays). Exits 0 when the case holds, 1 with the reason when not.
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { runOne, plays, waitFor, workerKeeps } from './harness.mjs';

const [site, game, name, browserName = 'chromium'] = process.argv.slice(2);
function assert(ok, message) { if (!ok) throw new Error(message); }

async function open(b, url) {
  const page = await b.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  const problems = [];
  page.on('console', m => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', e => problems.push(String(e)));
  await page.goto(url + game + '.html');
  await plays(page, 'the first visit');
  return { page, problems };
}

// The navigation that made the page's document: navigate, reload,
// back_forward.
const navigation = page => page.evaluate(() => performance.getEntriesByType('navigation')[0].type);

// Esc ends the game (the page then offers "Play again").
async function end(page) {
  await page.click('#screen');
  await page.keyboard.down('Escape');
  await waitFor('the game to end on Esc', 10, () => page.evaluate(() => AllegroWeb.stats.ended));
  await page.keyboard.up('Escape');
  assert(await page.$eval('#again', e => !e.hidden), 'no "Play again" after the end');
}

// The page is controlled by an active service worker.
const controlled = page => waitFor('the service worker to control the page', 30, () =>
  page.evaluate(() => Boolean(navigator.serviceWorker && navigator.serviceWorker.controller)).catch(() => false));

// The served folder's old version: every file as built, but the game's page
// and page.js marked old (the tests' probes) and the worker's version
// another, as a former build of the folder would have.
const OLD_VERSION = 'old-version-of-the-site';
function makeOldVersion(dir) {
  cpSync(site, dir, { recursive: true });
  const page = join(dir, game + '.html');
  writeFileSync(page, readFileSync(page, 'utf8').replace('<head>', '<head>\n<meta name="test-site" content="old">'));
  writeFileSync(join(dir, 'page.js'), readFileSync(join(dir, 'page.js'), 'utf8') + '\nwindow.testSiteOfPageJs = "old";\n');
  const sw = join(dir, 'sw.js'), text = readFileSync(sw, 'utf8');
  // make-site.py writes the version as VERSION="…" (minified).
  const version = /\bVERSION\s*=\s*"([0-9a-f]+)"/.exec(text);
  assert(version, 'no version found in sw.js');
  writeFileSync(sw, text.replace(version[0], `VERSION="${OLD_VERSION}"`));
  return version[1];
}
// What the page shows of the version it came from: its page's and its
// script's marks, and the caches the worker keeps.
const versionSeen = page => page.evaluate(async () => ({
  page: document.querySelector('meta[name="test-site"]') ? 'old' : 'new',
  script: window.testSiteOfPageJs || 'new',
  caches: await caches.keys(),
}));

const CASES = {
  async reload(b, url) {
    const { page, problems } = await open(b, url);
    await page.reload();
    await plays(page, 'the reload right after the first visit', { newDocument: true });
    assert(await navigation(page) === 'reload', `the page was not reloaded (${await navigation(page)})`);
    // A reload while the worker installs may stay out of its hands (it
    // claims the pages open as it activates): the next one, once it is
    // active, is in them.
    await workerKeeps(page);
    await page.reload();
    await plays(page, 'the reload with the worker in control', { newDocument: true });
    assert(await page.evaluate(() => Boolean(navigator.serviceWorker.controller)), 'the worker does not control the reloaded page');
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },

  async reload_ended(b, url) {
    const { page, problems } = await open(b, url);
    await end(page);
    await page.reload();
    await plays(page, 'the reload after the game ended', { newDocument: true });
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },

  async play_again(b, url) {
    const { page, problems } = await open(b, url);
    await end(page);
    await page.click('#again');
    await plays(page, '"Play again"', { newDocument: true });
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },

  async back_forward(b, url) {
    const { page, problems } = await open(b, url);
    const at = async (path, what) => {
      await waitFor(`${path} (${what})`, 30, () => page.evaluate(path =>
        location.pathname.endsWith(path) && document.readyState === 'complete', path).catch(() => false));
    };
    // The browser's own steps through its history. A page the browser kept
    // (its back-forward cache) comes back with no navigation event, which
    // puppeteer's wait misses in Firefox: the page's place is waited for.
    const step = (how, path, what) => {
      page[how]().catch(() => {});
      return at(path, what);
    };
    await page.click('#bar h1 a');
    await at('/index.html', 'by the bar\'s link');
    await step('goBack', `/${game}.html`, 'back');
    await plays(page, 'back from the index');
    console.log(`back: ${await navigation(page)}`);
    await step('goForward', '/index.html', 'forward');
    await step('goBack', `/${game}.html`, 'back again');
    await plays(page, 'back again');
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },

  async second_tab(b, url) {
    const first = await open(b, url);
    const second = await open(b, url);
    await first.page.bringToFront();
    await plays(first.page, 'the first tab beside the second');
    await second.page.bringToFront();
    await plays(second.page, 'the second tab, in front again');
    const problems = [...first.problems, ...second.problems];
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },

  async new_version(b, url, dir) {
    const { page, problems } = await open(b, url);
    await controlled(page);
    const old = await versionSeen(page);
    assert(old.page === 'old' && old.script === 'old', `the first visit did not get the old files (${JSON.stringify(old)})`);
    await waitFor('the old worker to keep its files', 30, () =>
      page.evaluate(v => caches.keys().then(k => k.includes('arcade-games-' + v)), OLD_VERSION));
    // The new folder in place of the old one, as a host is updated.
    for (const f of readdirSync(dir)) rmSync(join(dir, f), { recursive: true, force: true });
    cpSync(site, dir, { recursive: true });
    await page.reload();
    await plays(page, 'the reload over the old worker', { newDocument: true });
    const seen = await versionSeen(page);
    console.log(`after the reload: ${JSON.stringify(seen)}`);
    assert(seen.page === 'new' && seen.script === 'new', `the reload showed old files (${JSON.stringify(seen)})`);
    await waitFor('the new worker to keep only the new files', 30, async () => {
      const keys = await page.evaluate(() => caches.keys());
      return keys.length === 1 && keys[0] === 'arcade-games-' + version;
    });
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },
};

const check = CASES[name];
assert(check, `no case ${name}`);
// new_version serves a folder of its own, first the old version.
let dir = site, version = null;
if (name === 'new_version') {
  dir = mkdtempSync(join(tmpdir(), 'arcade-site-'));
  version = makeOldVersion(dir);
}
// runOne ends the process: the copy goes as it exits.
process.on('exit', () => { if (dir !== site) rmSync(dir, { recursive: true, force: true }); });
await runOne(dir, browserName, `${game} ${name} (${browserName})`, (browser, url) => check(browser, url, dir));
