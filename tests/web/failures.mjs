// Where a game cannot run, its page says why, as a player reads it, within a
// few seconds, on the composited page (not a black canvas): node
// failures.mjs SITE_DIR GAME CASE. Each case makes a browser or a site that
// cannot run the game, in Debian's headless Chromium: shared memory taken
// away, a page opened from a file or over plain http from another host, an
// app's own browser, a game script that throws, a game that aborts.
// (WebKit without shared memory: webkit.mjs.) Exits 0 when the page says
// what it should, 1 with the reason when not.
import { cpSync, mkdtempSync, readFileSync, rmSync, truncateSync, writeFileSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { serve, launch, waitFor, noteText, noteOnScreen } from './harness.mjs';

const [site, game, name] = process.argv.slice(2);
function assert(ok, message) { if (!ok) throw new Error(message); }

// Within this long of the page's opening, its first load, the service
// worker's install and its reload included.
const SAY_SECONDS = 8;
// What the page tells, word for word (platform/web/page/page.js).
const SAYS = {
  sharedMemory: 'This browser cannot run the game: it does not let the game\'s threads share ' +
    'memory. Open the page in a current Firefox, Chrome, Edge or Safari.',
  file: 'The game cannot start from a file opened on disk: it needs a web server. Serve the ' +
    'folder (./play web does) and open the address it gives.',
  insecure: 'The game starts only over https or from this computer\'s own address ' +
    '(127.0.0.1 or localhost): this page came over plain http from another host.',
  inApp: 'This app\'s built-in browser cannot run the game: open the page in your phone\'s ' +
    'browser (Safari or Chrome).',
};
const OTHER_HOST = 'arcade.test';
// An iPhone app's web view (no "Safari/" token of its own) and Android's
// WebView ("wv").
const IOS_WEB_VIEW = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148';
const ANDROID_WEB_VIEW = 'Mozilla/5.0 (Linux; Android 14; Pixel 8 Build/UQ1A; wv) AppleWebKit/537.36 (KHTML, like Gecko) Version/4.0 Chrome/120.0.0.0 Mobile Safari/537.36';
// Before the page's scripts: what the browser lacks.
const WITHOUT_SHARED_MEMORY = () => { delete globalThis.SharedArrayBuffer; };
const WITHOUT_SERVICE_WORKERS = () => { delete Navigator.prototype.serviceWorker; };
// A game script whose first statement throws, with a reason of two lines.
const THROWING_SCRIPT = 'throw new Error("the build is broken\\nsecond line of the reason");\n';

// Each case: how the site is served (`site`: changed copy; `url`: the
// address opened, from the server's), the browser's arguments, its user
// agent, what it lacks, and what the page must say (a text, or a test of
// the text).
const CASES = {
  no_shared_memory: { before: WITHOUT_SHARED_MEMORY, says: SAYS.sharedMemory },
  file: { url: () => 'file://' + resolve(site) + '/' + game + '.html', says: SAYS.file },
  other_host: {
    args: [`--host-resolver-rules=MAP ${OTHER_HOST} 127.0.0.1`],
    url: served => served.replace('127.0.0.1', OTHER_HOST) + game + '.html', says: SAYS.insecure,
  },
  in_app_ios: { agent: IOS_WEB_VIEW, before: WITHOUT_SERVICE_WORKERS, says: SAYS.inApp },
  in_app_android: { agent: ANDROID_WEB_VIEW, before: WITHOUT_SHARED_MEMORY, says: SAYS.inApp },
  script_throws: {
    site: dir => {
      const script = join(dir, game + '.js');
      writeFileSync(script, THROWING_SCRIPT + readFileSync(script, 'utf8'));
    },
    says: 'The game could not start: Error: the build is broken', again: true,
  },
  aborts: {
    // A program cut short: the browser cannot compile it, the runtime
    // aborts with the compiler's reason.
    site: dir => {
      const wasm = join(dir, game + '.wasm');
      truncateSync(wasm, Math.floor(statSync(wasm).size / 2));
    },
    says: text => /^The game stopped: .*\S/.test(text) && !text.includes('\n') && text.length <= 200,
    again: true,
  },
};

const c = CASES[name];
assert(c, `no case ${name}`);
let dir = site;
if (c.site) {
  dir = mkdtempSync(join(tmpdir(), 'arcade-site-'));
  cpSync(site, dir, { recursive: true });
  c.site(dir);
}
const server = await serve(dir);
const b = await launch('chromium', c.args || []);
let status = 0;
try {
  const page = await b.browser.newPage();
  await page.setViewport({ width: 1000, height: 700 });
  if (c.agent) await page.setUserAgent(c.agent);
  if (c.before) await page.evaluateOnNewDocument(c.before);
  const url = c.url ? c.url(server.url) : server.url + game + '.html';
  const opened = Date.now();
  await page.goto(url);
  // The page may reload once (the service worker): a look cut short by it
  // counts as not yet.
  const told = await waitFor(`the page to say why the game cannot run (${name})`, SAY_SECONDS, async () => {
    const text = await noteText(page).catch(() => false);
    if (!text || text === 'Preparing the game…') return false;
    return text;
  }, 50);
  const after = (Date.now() - opened) / 1000;
  console.log(`${name}: after ${after.toFixed(2)} s the page says: "${told}"`);
  assert(typeof c.says === 'string' ? told === c.says : c.says(told), `the page says "${told}"`);
  // The game never drew: it is the note that tells, on the composited page.
  const drawn = await page.evaluate(() => typeof AllegroWeb !== 'undefined' && AllegroWeb.stats.firstFrame >= 0);
  assert(!drawn, 'the game drew a frame');
  // Painted a little after the text is set.
  let seen = null;
  await waitFor('the note to be seen on the page', SAY_SECONDS, async () => {
    seen = await noteOnScreen(page, Buffer.from(await page.screenshot({ type: 'png' })));
    return seen.seen;
  }, 100).catch(e => { throw new Error(`${e.message} (${JSON.stringify(seen)})`); });
  // "Play again" where trying again may help (a game that failed), not
  // where the browser cannot run it.
  const again = await page.$eval('#again', e => !e.hidden);
  assert(again === Boolean(c.again), `"Play again" ${again ? 'offered' : 'not offered'}`);
  console.log(`ok: ${game} ${name}`);
} catch (e) {
  console.error(`FAILED: ${game} ${name}: ${e.message}`);
  status = 1;
} finally {
  await b.close();
  server.stop();
  if (dir !== site) rmSync(dir, { recursive: true, force: true });
}
process.exit(status);
