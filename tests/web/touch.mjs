// One touch test: node touch.mjs SITE_DIR GAME CHECK DEVICE. The game's page
// in Chromium emulating a phone or tablet (DEVICES: landscape phone,
// portrait phone, tablet; or a desktop with a mouse), fingers sent as real
// multi-touch through the DevTools protocol. Exits 0 when the behaviour
// holds, 1 (with the reason) when not. The checks every game shares are
// here; each game's own are its `touch` in games/GAME.mjs, beside its other
// web checks. Its controls' names and its text come from its table,
// GAME/GAME.json, as the page's do.
import { readFileSync, writeFileSync } from 'node:fs';
import { runOne, openGame, waitFor, emulate, Fingers, DEVICES } from './harness.mjs';
import { assert, pagePoint, sleep } from './checks.mjs';

const [site, game, checkName, device = 'phone'] = process.argv.slice(2);
// A check may carry an argument: stick_upleft, screenshot_/some/folder.
const [check, checkArg] = checkName.split(/_(.*)/);
// The game's touch: { checks, layout, pose } (see the games' files); set
// once the test runs.
let touch = null;
// The game's table: its own controls (touch.widgets, by name) and the boxes
// of its text (text), which no control may cover.
const table = JSON.parse(readFileSync(new URL(`../../${game}/${game}.json`, import.meta.url), 'utf8'));
const ownControls = table.touch.widgets.map(w => w.name);

// Every game's controls by their accessible names, and a control's least
// size (CSS pixels).
const END = 'End game', FULLSCREEN = 'Fullscreen';
const controlNames = () => [END, FULLSCREEN, ...ownControls];
const MIN_SIZE = 44;

// Firefox, over WebDriver BiDi: a phone-sized window, fingers as
// `pointerType: "touch"` input actions, one input source each.
const FIREFOX = device === 'firefox';
class BidiFingers {
  constructor(page) { this.page = page; this.down = new Map(); this.next = 1; }
  async start(x, y) { const id = this.next++; this.down.set(id, await this.page.touchscreen.touchStart(x, y)); return id; }
  async move(id, x, y) { await this.down.get(id).move(x, y); }
  async end(id) { const t = this.down.get(id); this.down.delete(id); await t.end(); }
  async cancel() { for (const id of [...this.down.keys()]) await this.end(id); }
  async tap(x, y) { await this.end(await this.start(x, y)); }
}

async function openOn(b, url, where = device, page0 = game) {
  if (FIREFOX) {
    const opened = await openGame(b, url, page0, DEVICES.phone.width, DEVICES.phone.height);
    const fingers = new BidiFingers(opened.page);
    // No coarse pointer here: the first touch (on the bar, beside the
    // game's input) brings the controls.
    await fingers.tap(...await opened.page.$eval('#bar h1', e => { const r = e.getBoundingClientRect(); return [r.right - 5, r.top + r.height / 2]; }));
    await waitFor('the touch layout', 5, () => opened.page.evaluate(() => document.documentElement.classList.contains('touch')));
    return { ...opened, session: null, fingers };
  }
  let session = null;
  const opened = await openGame(b, url, page0, 0, 0, async page => { session = await emulate(page, where); });
  return { ...opened, session, fingers: new Fingers(session) };
}

// The controls shown, by name: their boxes (CSS pixels) and pressed state,
// found through the accessibility tree.
async function control(page, name) {
  const handle = await page.$(`aria/${name}[role="button"]`);
  assert(handle, `no control named "${name}"`);
  return handle;
}
async function box(handle) {
  return handle.evaluate(e => {
    const r = e.getBoundingClientRect(), s = getComputedStyle(e);
    return { rect: [r.left, r.top, r.right, r.bottom], pressed: e.getAttribute('aria-pressed') === 'true',
             shown: s.display !== 'none' && s.visibility !== 'hidden' && r.width > 0, background: s.backgroundColor };
  });
}
const middle = r => [(r[0] + r[2]) / 2, (r[1] + r[3]) / 2];
const overlap = (a, b) => a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];

// Where a game pixel is on the page.
async function canvasRect(page) {
  return page.evaluate(() => { const r = document.getElementById('screen').getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; });
}

// What lies on top at points spread over the game's picture: the canvas or
// a touch control; anything else covers the game.
async function coverings(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen'), r = c.getBoundingClientRect(), found = new Set();
    for (let i = 0; i <= 20; i++) for (let j = 0; j <= 20; j++) {
      const x = r.left + 1 + (r.width - 2) * i / 20, y = r.top + 1 + (r.height - 2) * j / 20;
      const e = document.elementFromPoint(x, y);
      if (e !== c && !(e && e.closest('#touch'))) found.add(e ? (e.id || e.tagName) : 'nothing');
    }
    return [...found];
  });
}

const problemsCheck = problems => assert(problems.length === 0, 'console: ' + problems.join('; '));

// What the touch layer presses, watched where it hands each key to the
// library (AllegroWeb.press): 'keydown CODE' and 'keyup CODE' in order in
// window.keys, emptied here.
async function recordKeys(page) {
  await page.evaluate(() => {
    window.keys = [];
    // The same, with the game's picture count at each: when in a hold.
    window.keysByPicture = [];
    if (AllegroWeb.press.watched) return;
    const press = AllegroWeb.press;
    AllegroWeb.press = (code, down) => {
      window.keys.push((down ? 'keydown ' : 'keyup ') + code);
      window.keysByPicture.push(`${down ? 'keydown' : 'keyup'} ${code} at picture ${AllegroWeb.changes().count}`);
      return press(code, down);
    };
    AllegroWeb.press.watched = true;
  });
}

// What a game's own touch checks are given: the page opened on this test's
// device, the controls found by name and their boxes, the keys the layer
// presses, and the check's argument.
const kit = {
  open: (b, url) => openOn(b, url), control, box, middle, problemsCheck, recordKeys,
  get checkArg() { return checkArg; },
};

const checks = {
  // Each control: named for its action, at least 44x44, inside the safe
  // area, over no other control and none of the game's text; the game as
  // large as the safe area allows (less the bar in portrait), the page
  // unscrollable, nothing over the game but the controls, the message box
  // hidden. A finger on a held control shows it pressed; one that slides
  // off the end control lets go of it without ending the game.
  async layout(b, url) {
    const { page, problems, fingers } = await openOn(b, url);
    const d = DEVICES[device];
    const safe = [d.safe.left, d.safe.top, d.width - d.safe.right, d.height - d.safe.bottom];
    assert(await page.evaluate(() => document.documentElement.classList.contains('touch')), 'no touch layout on a touch screen');
    const g = await canvasRect(page);
    const k = (g[2] - g[0]) / (await page.evaluate(() => document.getElementById('screen').width));
    const texts = table.text.map(([x0, y0, x1, y1]) => [g[0] + x0 * k, g[1] + y0 * k, g[0] + (x1 + 1) * k, g[1] + (y1 + 1) * k]);
    const boxes = {};
    for (const name of controlNames()) {
      const c = await box(await control(page, name));
      assert(c.shown, `${name} is not shown`);
      const [x0, y0, x1, y1] = c.rect;
      assert(x1 - x0 >= MIN_SIZE && y1 - y0 >= MIN_SIZE, `${name} is ${x1 - x0}x${y1 - y0}`);
      assert(x0 >= safe[0] && y0 >= safe[1] && x1 <= safe[2] && y1 <= safe[3], `${name} at ${c.rect} is outside the safe area ${safe}`);
      for (const t of texts) assert(!overlap(c.rect, t), `${name} covers the game's text at ${t.map(Math.round)}`);
      for (const [other, r] of Object.entries(boxes)) assert(!overlap(c.rect, r), `${name} overlaps ${other}`);
      boxes[name] = c.rect;
    }
    console.log(`${game} on ${device} (${d.width}x${d.height}): game ${Math.round(g[2] - g[0])}x${Math.round(g[3] - g[1])} at ` +
      `${Math.round(g[0])},${Math.round(g[1])}; ` + Object.entries(boxes).map(([n, r]) =>
        `${n} ${Math.round(r[2] - r[0])}x${Math.round(r[3] - r[1])} at ${Math.round(r[0])},${Math.round(r[1])}`).join('; '));
    // The game: inside the safe area, as large as it allows.
    const bar = await page.evaluate(() => { const r = document.getElementById('bar').getBoundingClientRect(); return r.height; });
    const W = await page.evaluate(() => document.getElementById('screen').width);
    const H = await page.evaluate(() => document.getElementById('screen').height);
    const room = [safe[2] - safe[0], safe[3] - safe[1] - bar];
    const best = Math.min(room[0] / W, room[1] / H);
    assert(g[0] >= safe[0] - 0.5 && g[1] >= safe[1] - 0.5 && g[2] <= safe[2] + 0.5 && g[3] <= safe[3] + 0.5, `the game at ${g} leaves the safe area`);
    assert(Math.abs(k - best) * Math.max(W, H) < 2, `the game is shown at ${k.toFixed(3)} times its size, ${best.toFixed(3)} fits`);
    // Nothing else over the game; the message box hidden.
    const covering = await coverings(page);
    assert(covering.length === 0, `over the game: ${covering.join(', ')}`);
    assert(await page.$eval('#note', n => n.getBoundingClientRect().width === 0), 'the empty message box shows');
    // No scroll: the page fits, and a swipe over the page leaves it.
    const fits = await page.evaluate(() => [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight, innerWidth, innerHeight]);
    assert(fits[0] <= fits[2] && fits[1] <= fits[3], `the page is ${fits[0]}x${fits[1]} in a ${fits[2]}x${fits[3]} viewport`);
    const swipe = await fingers.start(d.width / 2, d.height - d.safe.bottom - 100);
    for (let i = 1; i <= 5; i++) await fingers.move(swipe, d.width / 2, d.height - d.safe.bottom - 100 - i * 60);
    await fingers.end(swipe);
    const scrolled = await page.evaluate(() => [scrollX, scrollY, visualViewport.offsetTop, visualViewport.scale]);
    assert(scrolled.every((v, i) => v === (i === 3 ? 1 : 0)), `a swipe moved the page: ${scrolled}`);
    // Pressed: a finger on each held control; the end control, slid off.
    for (const name of controlNames().filter(n => n !== FULLSCREEN)) {
      const handle = await control(page, name);
      const before = await box(handle);
      assert(!before.pressed, `${name} shows pressed before a finger`);
      const [x, y] = middle(before.rect);
      const id = await fingers.start(x, y);
      const during = await waitFor(`${name} to show pressed`, 5, async () => { const c = await box(handle); return c.pressed && c; });
      assert(during.background !== before.background, `${name} looks the same pressed`);
      if (name === END) await fingers.move(id, x, y + 200);
      await fingers.end(id);
      await waitFor(`${name} to show let go`, 5, async () => !(await box(handle)).pressed);
    }
    // The game's own controls' layout check, if it has one.
    if (touch.layout) await touch.layout(page, fingers, kit);
    // Then a finger that lands on the fullscreen control, slides onto the
    // end control (shown pressed) and lifts there.
    const endControl = await control(page, END);
    const slider = await fingers.start(...middle((await box(await control(page, FULLSCREEN))).rect));
    await fingers.move(slider, ...middle((await box(endControl)).rect));
    await waitFor('the end control pressed by the finger slid onto it', 5, async () => (await box(endControl)).pressed);
    await fingers.end(slider);
    await sleep(500);
    assert(!(await page.evaluate(() => AllegroWeb.stats.ended)), 'a finger slid off or onto the end control ended the game');
    problemsCheck(problems);
  },

  // A pinch or a double tap on the game, the bar or the controls leaves the
  // page at scale 1; the same pinch zooms the index page, which allows it
  // (and which fits the phone's width and tells each game's touch controls).
  async zoom(b, url) {
    const d = DEVICES[device];
    const pinch = async (fingers, x, y) => {
      const a = await fingers.start(x - 20, y), c = await fingers.start(x + 20, y);
      for (let i = 1; i <= 8; i++) { await fingers.move(a, x - 20 - i * 15, y); await fingers.move(c, x + 20 + i * 15, y); }
      await fingers.end(a); await fingers.end(c);
    };
    const scale = page => page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(visualViewport.scale)))));
    const index = await b.newPage();
    const session = await emulate(index, device);
    await index.goto(url + 'index.html');
    // The index reads on the phone: no sideways scroll, each game's touch
    // controls told.
    const [wide, inner, told] = await index.evaluate(() => [document.documentElement.scrollWidth, innerWidth,
      [...document.querySelectorAll('.games article')].filter(a => /Touch:/.test(a.textContent)).length]);
    assert(wide <= inner, `the index is ${wide} px wide on a ${inner} px screen`);
    assert(told === 4, `${told} of 4 games tell their touch controls on the index`);
    await pinch(new Fingers(session), d.width / 2, d.height / 2);
    const zoomed = await waitFor('the pinch to zoom the index page', 5, async () => { const s = await scale(index); return s > 1.2 && s; });
    console.log(`the index page: pinched to ${zoomed.toFixed(2)}`);
    await index.close();
    const { page, problems, fingers } = await openOn(b, url);
    const places = { game: middle(await canvasRect(page)) };
    if (await page.$eval('#bar', e => e.getBoundingClientRect().height > 0)) places.bar = await page.$eval('#bar', e => { const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; });
    // A held control of the game's own: its first.
    const held = ownControls[0];
    if (held) places[held] = middle((await box(await control(page, held))).rect);
    for (const [where, [x, y]] of Object.entries(places)) {
      await pinch(fingers, x, y);
      await fingers.tap(x, y);
      await fingers.tap(x, y);
      await sleep(300);
      const s = await scale(page);
      console.log(`a pinch and a double tap on the ${where}: scale ${s}`);
      assert(s === 1, `a pinch or double tap on the ${where} zoomed the page to ${s}`);
    }
    problemsCheck(problems);
  },

  // A desktop with a mouse: no touch controls, nothing over the game, and
  // the mouse keeps them away.
  async desktop(b, url) {
    const { page, problems } = await openGame(b, url, game, 1200, 900);
    const [x, y] = await pagePoint(page, 200, 150);
    await page.mouse.move(x, y);
    await page.mouse.down(); await page.mouse.up();
    assert(!(await page.evaluate(() => document.documentElement.classList.contains('touch'))), 'a touch layout on a desktop');
    const layer = await page.$$eval('#touch [aria-label]', es => es.map(e => [e.getAttribute('aria-label'), e.getBoundingClientRect().width > 0]));
    assert(controlNames().every(n => layer.some(([name]) => name === n)), `the touch controls are not all on the page: ${layer}`);
    const shown = layer.filter(([, visible]) => visible).map(([name]) => name);
    assert(shown.length === 0, `shown on a desktop: ${shown.join(', ')}`);
    const covering = await coverings(page);
    assert(covering.length === 0, `over the game: ${covering.join(', ')}`);
    problemsCheck(problems);
  },

  // The end control ends the game: its last frame with "Play again".
  async end(b, url) {
    const { page, problems, fingers } = await openOn(b, url);
    await fingers.tap(...middle((await box(await control(page, END))).rect));
    await waitFor('the end', 10, () => page.evaluate(() => AllegroWeb.stats.ended));
    const again = await waitFor('"Play again"', 5, () => page.$eval('#again', e => !e.hidden && e.getBoundingClientRect().width > 0 && e.textContent));
    assert(again === 'Play again', 'no "Play again" button');
    const controlsGone = await page.$eval('#touch', e => getComputedStyle(e).display === 'none');
    assert(controlsGone, 'the controls stay after the end');
    await fingers.tap(...await page.$eval('#again', e => { const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; }));
    await waitFor('a new game', 30, () => page.evaluate(() =>
      typeof AllegroWeb !== 'undefined' && !AllegroWeb.stats.ended && AllegroWeb.stats.firstFrame >= 0).catch(() => false));
    problemsCheck(problems);
  },

  // A phone's screenshot of the game in play with its controls:
  // docs/images/phone-GAME.png (checkArg: the folder), with the game's
  // fingers down as its pose puts them (or after a while in play).
  async screenshot(b, url) {
    const { page, fingers, session } = await openOn(b, url);
    const SETTLE_MS = 1500;
    if (touch.pose) await touch.pose(page, fingers, kit);
    else await sleep(SETTLE_MS);
    writeFileSync(`${checkArg}/phone-${game}.png`,
      Buffer.from((await session.send('Page.captureScreenshot', { format: 'png' })).data, 'base64'));
  },
};

await runOne(site, FIREFOX ? 'firefox' : 'chromium', `${game} ${checkName} (${device})`, async (browser, url) => {
  ({ touch } = await import(`./games/${game}.mjs`));
  assert(touch, `no touch play for ${game}`);
  assert(DEVICES[device] || FIREFOX || check === 'desktop', `no device ${device}`);
  if (checks[check]) await checks[check](browser, url);
  else if (touch.checks[check]) await touch.checks[check](browser, url, kit);
  else throw new Error(`no check ${check}`);
});
