// Where a game cannot run, its page says why, as a player reads it, within a
// few seconds, on the composited page (not a black canvas): node
// failures.mjs SITE_DIR GAME CASE. Each case makes a browser or a site that
// cannot run the game, in Debian's headless Chromium: WebAssembly taken
// away, a page opened from a file, a game script that throws, a game that
// aborts. (Where the game plays without what it once needed: hosts.mjs.)
// Exits 0 when the page says what it should, 1 with the reason when not.
import { cpSync, mkdtempSync, readFileSync, rmSync, truncateSync, writeFileSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { serve, launch, waitFor, noteText, noteOnScreen } from './harness.mjs';

const [site, game, name] = process.argv.slice(2);
function assert(ok, message) { if (!ok) throw new Error(message); }

// Within this long of the page's opening.
const SAY_SECONDS = 8;
// What the page tells, word for word (platform/web/page/page.js).
const SAYS = {
  file: 'The game cannot start from a file opened on disk: it needs a web server. Serve the ' +
    'folder (./play web does) and open the address it gives.',
  webAssembly: 'This browser cannot run the game: it does not run WebAssembly, which the game ' +
    'is made of (a strict security mode may turn it off). Open the page in a current Firefox, ' +
    'Chrome, Edge or Safari.',
};
// Before the page's scripts: what the browser lacks (as a strict security
// mode turns it off).
const WITHOUT_WEBASSEMBLY = () => { delete globalThis.WebAssembly; };
// A game script whose first statement throws, with a reason of two lines.
const THROWING_SCRIPT = 'throw new Error("the build is broken\\nsecond line of the reason");\n';

// Each case: how the site is served (`site`: changed copy; `url`: the
// address opened, from the server's), what the browser lacks, and what
// the page must say (a text, or a test of the text).
const CASES = {
  no_webassembly: { before: WITHOUT_WEBASSEMBLY, says: SAYS.webAssembly },
  file: { url: () => 'file://' + resolve(site) + '/' + game + '.html', says: SAYS.file },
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
const b = await launch('chromium');
let status = 0;
try {
  const page = await b.browser.newPage();
  await page.setViewport({ width: 1000, height: 700 });
  if (c.before) await page.evaluateOnNewDocument(c.before);
  const url = c.url ? c.url(server.url) : server.url + game + '.html';
  const opened = Date.now();
  await page.goto(url);
  const told = await waitFor(`the page to say why the game cannot run (${name})`, SAY_SECONDS, async () =>
    noteText(page).catch(() => false), 50);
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
