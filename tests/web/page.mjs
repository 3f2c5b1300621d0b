// The game's page around the game, in a real browser: node page.mjs
// SITE_DIR GAME CHECK [BROWSER].
//   focus_margin, focus_bar  a click on the black margin beside the game, or
//                            on the bar above it, gives the game the
//                            keyboard: Esc then ends it.
//   first_visit              served by ./play web's server (a plain static
//                            one), the first visit shows the game with no
//                            reload, and the service worker is set up beside
//                            it: the game plays again with the server gone.
// Exits 0 when it holds, 1 with the reason when not.
import { runOne, openGame, waitFor } from './harness.mjs';

const [site, game, check, browserName = 'chromium'] = process.argv.slice(2);
function assert(ok, message) { if (!ok) throw new Error(message); }

// Wide enough that the canvas, scaled to the height, leaves margins.
const WIDE = [1600, 800];
// Where each click lands: a point of the page, from the canvas's and the
// bar's boxes.
const CLICKS = {
  margin: ({ canvas }) => [canvas.left / 2, canvas.top + canvas.height / 2],
  bar: ({ controls }) => [controls.left + controls.width / 2, controls.top + controls.height / 2],
};

async function focus(b, url, where) {
  const { page, problems } = await openGame(b, url, game, ...WIDE);
  // The page gives the canvas the focus as the game starts: taken away
  // first, as a player's click elsewhere or another window would.
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  const boxes = await page.evaluate(() => {
    const box = e => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; };
    return { canvas: box(document.getElementById('screen')), controls: box(document.querySelector('#bar .controls')),
             focused: document.activeElement === document.getElementById('screen') };
  });
  assert(!boxes.focused, 'the canvas kept the focus before the click');
  assert(boxes.canvas.left >= 40, `no margin beside the canvas (${JSON.stringify(boxes.canvas)})`);
  const [x, y] = CLICKS[where](boxes);
  const hit = await page.evaluate((x, y) => {
    const e = document.elementFromPoint(x, y);
    return e && (e.id || e.className || e.tagName);
  }, x, y);
  assert(hit === { margin: 'stage', bar: 'controls' }[where], `the click at ${x},${y} lands on ${hit}`);
  await page.mouse.click(x, y);
  await waitFor('the canvas to have the focus after the click', 5, () =>
    page.evaluate(() => document.activeElement === document.getElementById('screen')));
  // Esc, which the game reads from the canvas's keys, ends it.
  await page.keyboard.down('Escape');
  await waitFor('the game to see Esc and end', 10, () => page.evaluate(() => AllegroWeb.stats.ended));
  await page.keyboard.up('Escape');
  assert(problems.length === 0, 'console: ' + problems.join('; '));
}

const checks = {
  focus_margin: (b, url) => focus(b, url, 'margin'),
  focus_bar: (b, url) => focus(b, url, 'bar'),

  async first_visit(b, url, server) {
    const page = await b.newPage();
    await page.setViewport({ width: 1200, height: 900 });
    let loads = 0;
    page.on('load', () => { loads++; });
    const problems = [];
    page.on('console', m => { if (m.type() === 'error') problems.push(m.text()); });
    page.on('pageerror', e => problems.push(String(e)));
    await page.goto(url + game + '.html');
    await waitFor(`${game}'s first frame`, 30, () => page.evaluate(() =>
      typeof AllegroWeb !== 'undefined' && AllegroWeb.stats.firstFrame >= 0).catch(() => false));
    const first = await page.evaluate(() => ({
      navigation: performance.getEntriesByType('navigation')[0].type,
      ms: performance.getEntriesByName('game-first-frame')[0].startTime,
    }));
    console.log(`first visit: first frame ${first.ms.toFixed(0)} ms after the page was opened, with no reload`);
    assert(loads === 1 && first.navigation === 'navigate', `the page loaded ${loads} times (${first.navigation})`);
    // The worker, set up beside the running game, keeps the files.
    await waitFor('the service worker to be active', 30, () => page.evaluate(() =>
      navigator.serviceWorker.getRegistration().then(r => Boolean(r && r.active))));
    await page.close();
    assert(problems.length === 0, 'console: ' + problems.join('; '));
    server.stop();
    await waitFor('the server to stop', 5, () => server.process.exitCode !== null || server.process.signalCode !== null);
    const again = await openGame(b, url, game);
    assert(again.problems.length === 0, 'console, with the server gone: ' + again.problems.join('; '));
  },
};

await runOne(site, browserName, `${game} ${check} (${browserName})`, async (browser, url, server) => {
  assert(checks[check], `no check ${check}`);
  await checks[check](browser, url, server);
}, { playWeb: check === 'first_visit' });
