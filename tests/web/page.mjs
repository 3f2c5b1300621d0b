// The game's page around the game, in a real browser: node page.mjs
// SITE_DIR GAME CHECK [BROWSER].
//   focus_margin, focus_bar  a click on the black margin beside the game, or
//                            on the bar above it, gives the game the
//                            keyboard: Esc then ends it.
//   first_visit              served by ./play web's server (a plain static
//                            one), the first visit shows the game with no
//                            reload, and the service worker is set up beside
//                            it: the game plays again with the server gone.
//   pinch                    on a phone (Chromium's touch emulation, two
//                            fingers through the DevTools protocol), the
//                            page's own viewport allows zoom (the same
//                            pinch zooms a plain page under it), yet a pinch
//                            on the game leaves the page at scale 1.
// Exits 0 when it holds, 1 with the reason when not.
import { runOne, openGame, waitFor, emulate, Fingers, DEVICES } from './harness.mjs';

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

// Two fingers 40 px apart at x, y, spread to 280 px apart.
const PINCH_STEPS = 8, PINCH_STEP = 15, PINCH_GAP = 20;
async function pinch(fingers, x, y) {
  const a = await fingers.start(x - PINCH_GAP, y), c = await fingers.start(x + PINCH_GAP, y);
  for (let i = 1; i <= PINCH_STEPS; i++) {
    await fingers.move(a, x - PINCH_GAP - i * PINCH_STEP, y);
    await fingers.move(c, x + PINCH_GAP + i * PINCH_STEP, y);
  }
  await fingers.end(a);
  await fingers.end(c);
}
// The page's zoom, read after two frames (once a pinch has been applied).
const scale = page => page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(visualViewport.scale)))));
const ZOOMED = 1.2;

async function pinched(b, url) {
  const device = 'phone', d = DEVICES[device];
  let session = null;
  const { page, problems } = await openGame(b, url, game, 0, 0, async p => { session = await emulate(p, device); });
  const viewport = await page.$eval('meta[name=viewport]', m => m.content);
  // Lighthouse's rule: no user-scalable=no, no maximum-scale under 5.
  assert(!/user-scalable\s*=\s*(no|0)\b/.test(viewport) && !(/maximum-scale\s*=\s*([\d.]+)/.exec(viewport)?.[1] < 5),
    `the viewport forbids zoom: ${viewport}`);
  // The control: a plain page under the same viewport zooms to the pinch.
  const plain = await b.newPage();
  const plainSession = await emulate(plain, device);
  await plain.setContent(`<!DOCTYPE html><meta name="viewport" content="${viewport}"><p>Text to read.</p>`);
  const pinchedAt = Date.now();
  await pinch(new Fingers(plainSession), d.width / 2, d.height / 2);
  const zoomed = await waitFor('the pinch to zoom a plain page under the same viewport', 5, async () => { const s = await scale(plain); return s > ZOOMED && s; });
  const took = Date.now() - pinchedAt;
  console.log(`a plain page under "${viewport}": pinched to ${zoomed.toFixed(2)} in ${took} ms`);
  await plain.close();
  // The game: the same pinch on its middle, watched for twice as long.
  const r = await page.$eval('#screen', e => { const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; });
  const watchUntil = Date.now() + 2 * took;
  await pinch(new Fingers(session), ...r);
  do {
    const s = await scale(page);
    assert(s === 1, `a pinch on the game zoomed the page to ${s}`);
  } while (Date.now() < watchUntil);
  console.log('a pinch on the game: scale 1');
  assert(problems.length === 0, 'console: ' + problems.join('; '));
}

const checks = {
  pinch: pinched,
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
