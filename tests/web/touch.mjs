// One touch test: node touch.mjs SITE_DIR GAME CHECK DEVICE. The game's page
// in Chromium emulating a phone or tablet (DEVICES: landscape phone,
// portrait phone, tablet; or a desktop with a mouse), fingers sent as real
// multi-touch through the DevTools protocol. Exits 0 when the behaviour
// holds, 1 (with the reason) when not.
import { writeFileSync } from 'node:fs';
import { runOne, openGame, grab, waitFor, emulate, Fingers, DEVICES } from './harness.mjs';
import { assert, centre, count, pagePoint, sleep, RED, WHITE } from './checks.mjs';
import { readThrust, THRUST } from './games/gravwing.mjs';
import { lander, turned, headingHeld, READ_SPREAD, TURNING } from './games/softland.mjs';
import { BODY, BODY_SHOWS } from './games/orbitchase.mjs';

const [site, game, checkName, device = 'phone'] = process.argv.slice(2);
// A check may carry an argument: stick_upleft, screenshot_/some/folder.
const [check, checkArg] = checkName.split(/_(.*)/);
const same = (a, b) => a.join() === b.join();

// Each game's controls by their accessible names, and the game's own text
// (in its pixels, [x0, y0, x1, y1]) that no control may cover: planetshot's
// clock ("Time: NNN"), orbitchase's score box, softland's two lines.
const END = 'End game', FULLSCREEN = 'Fullscreen';
const CONTROLS = {
  planetshot: [END, FULLSCREEN], orbitchase: [END, FULLSCREEN],
  gravwing: [END, FULLSCREEN, 'Thrust'], softland: [END, FULLSCREEN, 'Turn left', 'Turn right', 'Engine'],
};
const TEXT = {
  planetshot: [[6, 6, 78, 13]], orbitchase: [[0, 0, 54, 22]], gravwing: [],
  softland: [[20, 20, 604, 27], [20, 40, 220, 47]],
};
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

async function outcomeShown(page) {
  const img = await grab(page, [0, 236, 639, 246]);
  let n = 0;
  for (let x = 0; x < 640; x++) for (let y = 236; y <= 246; y++) if (same(img.at(x, y), RED)) n++;
  return n > 20;
}

// softland: a tap on the game after an outcome starts the next flight
// (tapped again until the message goes); `hold` presses a control instead
// and keeps it down (any key starts the next flight).
async function nextFlight(page, fingers, hold = null) {
  await waitFor('an outcome message', 15, () => outcomeShown(page), 50);
  const [x, y] = await pagePoint(page, 320, 150);
  let held = null;
  await waitFor('the next flight', 15, async () => {
    const id = await fingers.start(...(hold || [x, y]));
    const gone = await waitFor('', 0.5, async () => !(await outcomeShown(page)), 50).catch(() => false);
    if (gone && hold) held = id; else await fingers.end(id);
    return gone;
  });
  return held;
}
// A whole lander in flight, twice, one heading: the flight goes on.
async function steadyLander(page, fingers) {
  const looks = [];
  await waitFor('a whole lander in flight', 20, async () => {
    if (await outcomeShown(page)) { await nextFlight(page, fingers); looks.length = 0; return false; }
    const l = await lander(page);
    if (l && l.heading !== null && l.bottom < 250) looks.push(l);
    return looks.length >= 2;
  }, 10);
  return looks;
}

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
    const texts = TEXT[game].map(([x0, y0, x1, y1]) => [g[0] + x0 * k, g[1] + y0 * k, g[0] + (x1 + 1) * k, g[1] + (y1 + 1) * k]);
    const boxes = {};
    for (const name of CONTROLS[game]) {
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
    for (const name of CONTROLS[game].filter(n => n !== FULLSCREEN)) {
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
    // A thumb rolled from one turn to the other: the second pressed, the
    // first let go.
    if (game === 'softland') {
      const left = await control(page, 'Turn left'), right = await control(page, 'Turn right');
      const id = await fingers.start(...middle((await box(left)).rect));
      await fingers.move(id, ...middle((await box(right)).rect));
      await waitFor('Turn right pressed by the thumb rolled onto it', 5, async () => (await box(right)).pressed && !(await box(left)).pressed);
      await fingers.end(id);
      await waitFor('both let go', 5, async () => !(await box(right)).pressed && !(await box(left)).pressed);
    }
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
    const held = { gravwing: 'Thrust', softland: 'Turn left' }[game];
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
    assert(CONTROLS[game].every(n => layer.some(([name]) => name === n)), `the touch controls are not all on the page: ${layer}`);
    const shown = layer.filter(([, visible]) => visible).map(([name]) => name);
    assert(shown.length === 0, `shown on a desktop: ${shown.join(', ')}`);
    const covering = await coverings(page);
    assert(covering.length === 0, `over the game: ${covering.join(', ')}`);
    problemsCheck(problems);
  },

  // planetshot: the finger is the pointer with the left button: the gun
  // turns to it, holding charges (the bar over the gun grows), lifting
  // fires; a tap shorter than a frame fires too.
  async fire(b, url) {
    const PLANET = [[0, 0, 200], [20, 20, 230]], WAY_OUT = [416, 250, 560, 350];
    let opened;
    for (let world = 0; ; world++) {
      assert(world < 6, 'no world of 6 left the gun and its right side clear');
      opened = await openOn(b, url);
      const way = await grab(opened.page, WAY_OUT);
      let clear = true;
      for (let y = WAY_OUT[1]; y <= WAY_OUT[3] && clear; y++)
        for (let x = WAY_OUT[0]; x <= WAY_OUT[2] && clear; x++) clear = !PLANET.some(c => same(way.at(x, y), c));
      // Nor a target's red rings by the gun or its bar: its white ones
      // would be taken for the gun's.
      const NEAR_GUN = [370, 270, 430, 330];
      const near = await grab(opened.page, NEAR_GUN);
      for (let y = NEAR_GUN[1]; y <= NEAR_GUN[3] && clear; y++)
        for (let x = NEAR_GUN[0]; x <= NEAR_GUN[2] && clear; x++) clear = !same(near.at(x, y), RED);
      if (clear) break;
      await opened.page.close();
    }
    const { page, problems, fingers } = opened;
    const GUN = [384, 284, 415, 315], CHARGE_ROW = [370, 280, 430, 280];
    const gun = async () => centre(await grab(page, GUN), WHITE, GUN);
    const charge = async () => count(await grab(page, CHARGE_ROW), CHARGE_ROW, RED);
    const SHOT_CORE = [255, 255, 127], SHOT_BOX = [GUN[2] + 1, 200, 799, 400];
    const shots = async () => count(await grab(page, SHOT_BOX), SHOT_BOX, SHOT_CORE);
    const [fx, fy] = await pagePoint(page, 700, 300);
    const id = await fingers.start(fx, fy);
    await waitFor('the gun to point at the finger', 5, async () => { const c = await gun(); return c && c[0] > 405 && Math.abs(c[1] - 300) < 3; });
    // Held past a long press (about 0.5 s): the charge bar grows to full
    // (500, drawn 25 px to each side) in 0.71 s.
    const FULL = 49;
    const bar = await waitFor('the charge bar to grow to full while the finger is held', 5, async () => { const n = await charge(); return n >= FULL && n; });
    assert(await shots() === 0, 'a shot before the finger lifted');
    await fingers.end(id);
    await waitFor('a shot to leave the gun', 5, async () => (await shots()) > 0, 10);
    console.log(`held: the charge bar grew to ${bar} pixels; lifted: a shot left the gun`);
    // The shot flies off or is swallowed; then a tap of no time at all.
    await waitFor('the first shot to go', 10, async () => (await shots()) === 0 && (await charge()) === 0, 50);
    await fingers.tap(fx, fy);
    await waitFor('a tap to fire a shot', 5, async () => (await shots()) > 0, 10);
    problemsCheck(problems);
  },

  // orbitchase: the body is pushed towards the finger, and on towards the
  // last point once the finger lifts.
  async pull(b, url) {
    const { page, problems, fingers } = await openOn(b, url);
    const where = async () => centre(await grab(page), BODY, [0, 0, 639, 479]);
    const start = await waitFor('the player body', BODY_SHOWS, where, 50);
    const target = [start[0] < 320 ? 600 : 40, start[1] < 240 ? 440 : 40];
    const dist = p => Math.hypot(p[0] - target[0], p[1] - target[1]);
    const id = await fingers.start(...await pagePoint(page, ...target));
    await waitFor('the body to come closer to the finger', 15, async () => { const p = await where(); return p && dist(p) < dist(start) - 60; }, 50);
    await fingers.end(id);
    const lifted = await waitFor('the player body, the finger lifted', BODY_SHOWS, where, 50);
    // Half as far (or within NEAR): the goal body pushes the player's
    // away, so it may circle the point rather than settle on it.
    const NEAR = 60;
    const near = await waitFor('the body to come closer still, the finger lifted', 15, async () => { const p = await where(); return p && dist(p) < Math.max(dist(lifted) / 2, NEAR) && dist(p); }, 200);
    console.log(`the body: ${dist(start).toFixed(0)} px from the point, ${dist(lifted).toFixed(0)} when the finger lifted, then ${near.toFixed(0)}`);
    problemsCheck(problems);
  },

  // gravwing: the stick pushed one way (or on a diagonal, two) thrusts
  // the ship that way, while a second finger on the game fires towards it
  // (the pointer ring under it, the bullets out of the ship). Read as
  // run.mjs reads the keys' thrust: the velocity change beyond the wells'
  // pull, at least half the thrust's own on each axis pushed, less across.
  async stick(b, url) {
    const WAYS = { up: [0, -1], down: [0, 1], left: [-1, 0], right: [1, 0], upleft: [-1, -1], downright: [1, 1] };
    const way = WAYS[checkArg];
    assert(way, `no stick way ${checkArg}`);
    const MIN_SHARE = 0.5, WORLDS = 50, REACH = 50, FIRE = [760, 560];
    const GREEN = [0, 255, 0];
    for (let world = 1; ; world++) {
      assert(world <= WORLDS, `no world of ${WORLDS} kept the ship and its path in view`);
      const { page, problems, fingers } = await openOn(b, url);
      // The firing finger: the ring moves from the ship to it.
      const fire = await fingers.start(...await pagePoint(page, ...FIRE));
      await waitFor('the ring under the firing finger', 5, async () => {
        const bx = [FIRE[0] - 30, FIRE[1] - 30, FIRE[0] + 30, FIRE[1] + 30];
        const c = centre(await grab(page, bx), RED, bx);
        return c && Math.abs(c[0] - FIRE[0]) <= 2 && Math.abs(c[1] - FIRE[1]) <= 2;
      }, 50);
      const bullets = async () => { const bx = [400, 300, 799, 599]; return count(await grab(page, bx), bx, GREEN); };
      const zone = (await box(await control(page, 'Thrust'))).rect;
      const thumb = [zone[0] + (zone[2] - zone[0]) / 2, zone[1] + (zone[3] - zone[1]) / 2];
      let stickId = null;
      // The keys the stick holds reach the canvas with the browser's next
      // frame after the move, which a busy machine delays: the hold starts
      // once they have.
      const codes = [way[0] > 0 && 'ArrowRight', way[0] < 0 && 'ArrowLeft', way[1] > 0 && 'ArrowDown', way[1] < 0 && 'ArrowUp'].filter(Boolean);
      await page.evaluate(() => {
        window.keysDown = [];
        document.getElementById('screen').addEventListener('keydown', e => window.keysDown.push(e.code));
      });
      const r = await readThrust(page, async () => {
        stickId = await fingers.start(...thumb);
        const n = Math.hypot(...way);
        await fingers.move(stickId, thumb[0] + way[0] / n * REACH, thumb[1] + way[1] / n * REACH);
        await waitFor(`the stick to hold ${codes.join(' and ')}`, 5, () => page.evaluate(wanted =>
          wanted.every(c => window.keysDown.includes(c)), codes), 5);
      }, () => fingers.end(stickId));
      // Bullets towards the firing finger, still down: looked for after the
      // reading, so that the ship's path is read as soon as the page shows.
      const fired = r.lost ? 0 : await waitFor('bullets towards the firing finger', 5, async () => { const n = await bullets(); return n >= 5 && n; }, 50).catch(() => 0);
      await fingers.end(fire);
      problemsCheck(problems);
      await page.close();
      if (r.lost) { console.log(`${r.lost} (world ${world}), dealt again`); await sleep(1100); continue; }
      if (!fired) { console.log(`no bullets seen (world ${world}), dealt again`); continue; }
      const thrust = THRUST * r.held;
      console.log(`stick ${checkArg} with a finger firing (${fired} bullet pixels): ${r.path.length} looks; the ship's velocity ` +
        `changed by ${r.pushed.x.toFixed(2)}, ${r.pushed.y.toFixed(2)} units a tick beyond the wells' pull ` +
        `(the thrust's own: ${(way[0] * thrust).toFixed(2)}, ${(way[1] * thrust).toFixed(2)})`);
      for (const [i, axis] of [[0, 'x'], [1, 'y']]) {
        if (way[i]) assert(way[i] * r.pushed[axis] >= MIN_SHARE * thrust, `the stick did not push the ship ${checkArg} along ${axis}`);
        else assert(Math.abs(r.pushed[axis]) < MIN_SHARE * thrust, `the stick pushed the ship along ${axis}`);
      }
      return;
    }
  },

  // softland: the engine held (from the flight's start, its press the
  // "any key") lifts the lander or pushes it sideways as no flight without
  // it goes; Turn right turns it clockwise, Turn left the other way.
  async engine(b, url) {
    const { page, problems, fingers } = await openOn(b, url);
    const engine = middle((await box(await control(page, 'Engine'))).rect);
    const START_BOTTOM = 20, START_X = 320, MAX_DRIFT = 100;
    await waitFor('a flight to end', 20, () => outcomeShown(page), 50);
    const id = await nextFlight(page, fingers, engine);
    await waitFor('the engine to lift or push the lander', 10, async () => {
      if (await outcomeShown(page)) throw new Error('the flight with the engine on ended first');
      const l = await lander(page);
      return l === null || l.bottom <= START_BOTTOM - 4 || (Math.abs(l.cx - START_X) > MAX_DRIFT && l.bottom < 100);
    }, 20);
    await fingers.end(id);
    problemsCheck(problems);
  },

  async turn(b, url) {
    const { page, problems, fingers } = await openOn(b, url);
    for (const [name, sign] of [['Turn right', 1], ['Turn left', -1]]) {
      const at = middle((await box(await control(page, name))).rect);
      let done = false;
      for (let flight = 1; flight <= 4 && !done; flight++) {
        const [l0, l1] = await steadyLander(page, fingers);
        assert(Math.abs(turned(l1.heading, l0.heading)) < READ_SPREAD, 'the heading moved with no finger');
        const id = await fingers.start(...at);
        const way = await waitFor(`${name} to turn the lander`, 10, async () => {
          const l = await lander(page);
          if (l && l.heading !== null) { const d = turned(l.heading, l0.heading); if (Math.abs(d) >= 0.4 && Math.abs(d) <= 2.5) return Math.sign(d); }
          return (await outcomeShown(page)) && 'ended';
        }, 20);
        await fingers.end(id);
        if (way === 'ended') { console.log(`${name}: the flight ended first, again`); continue; }
        assert(way === sign, `${name} turned the lander the wrong way`);
        done = true;
      }
      assert(done, `${name}: no flight to test it in`);
    }
    problemsCheck(problems);
  },

  // softland: Turn right and the engine held by two fingers are both let
  // go when the fingers lift, the touches are cancelled, the page is
  // hidden or the window loses focus (checkArg): both keys go up, and no
  // flight turns after it (in this flight or the next, started with a tap:
  // the heading stays over a fall of some ticks).
  async release(b, url) {
    const { page, problems, fingers } = await openOn(b, url);
    const right = middle((await box(await control(page, 'Turn right'))).rect);
    const engine = middle((await box(await control(page, 'Engine'))).rect);
    await page.evaluate(() => {
      window.keys = [];
      for (const type of ['keydown', 'keyup'])
        document.getElementById('screen').addEventListener(type, e => window.keys.push(type + ' ' + e.code));
    });
    let turned0 = false;
    for (let flight = 1; flight <= 4 && !turned0; flight++) {
      const [l0] = await steadyLander(page, fingers);
      await fingers.start(...right);
      await fingers.start(...engine);
      turned0 = await waitFor('Turn right to turn the lander', 10, async () => {
        const l = await lander(page);
        if (l && l.heading !== null && Math.abs(turned(l.heading, l0.heading)) >= TURNING) return 'turning';
        return (await outcomeShown(page)) && 'ended';
      }, 10) === 'turning';
      if (!turned0) await fingers.cancel();
    }
    assert(turned0, 'Turn right turned no flight');
    await page.evaluate(() => { window.keys = []; });
    let other = null;
    if (checkArg === 'lift') { for (const id of [...fingers.down.keys()]) await fingers.end(id); }
    else if (checkArg === 'cancel') await fingers.cancel();
    else if (checkArg === 'hide') {
      // Another tab in front hides this one; the fingers stay down.
      other = await b.newPage();
      await other.bringToFront();
      await waitFor('the page to be hidden', 5, () => page.evaluate(() => document.hidden));
    } else if (checkArg === 'blur') await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    else throw new Error(`no way to let go: ${checkArg}`);
    const ups = await waitFor('both keys to go up', 5, () => page.evaluate(() =>
      window.keys.includes('keyup ArrowRight') && window.keys.includes('keyup ArrowUp') && window.keys));
    if (other) { await other.close(); await page.bringToFront(); }
    await waitFor('the library to read them', 5, () => page.evaluate(() => AllegroWeb.pending() === 0));
    let first = null, last = null;
    const held = await waitFor('a flight to fall for some ticks with one heading', 20, async () => {
      if (await outcomeShown(page)) { first = null; await nextFlight(page, fingers); return false; }
      const l = await lander(page);
      if (!l || l.heading === null) return false;
      if (!first || l.cy < first.cy) { first = l; return false; }
      if (headingHeld(first, l) === null) return false;
      last = l;
      return headingHeld(first, l) ? 'held' : 'turned';
    }, 10);
    const keys = await page.evaluate(() => window.keys);
    assert(held === 'held', `a flight turned after the fingers let go (${JSON.stringify([first, last])}; keys ${keys.join(', ')})`);
    assert(!keys.some(k => k === 'keydown ArrowRight' || k === 'keydown ArrowUp'), `pressed again: ${keys.join(', ')}`);
    console.log(`${checkArg}: ${ups.join(', ')}; then a flight's heading stayed over ${(last.cy - first.cy).toFixed(0)} px of fall`);
    if (fingers.down.size) await fingers.cancel();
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
  // docs/images/phone-GAME.png (checkArg: the folder).
  async screenshot(b, url) {
    const { page, fingers, session } = await openOn(b, url);
    const save = async () => writeFileSync(`${checkArg}/phone-${game}.png`,
      Buffer.from((await session.send('Page.captureScreenshot', { format: 'png' })).data, 'base64'));
    await sleep(game === 'gravwing' ? 300 : 1500);
    if (game === 'softland') { const id = await fingers.start(...middle((await box(await control(page, 'Engine'))).rect)); await sleep(300); await save(); await fingers.end(id); return; }
    if (game === 'gravwing') {
      const zone = (await box(await control(page, 'Thrust'))).rect;
      const t = [zone[0] + 110, zone[3] - 110];
      await fingers.start(...t); await fingers.move(1, t[0] + 30, t[1] - 30);
      await fingers.start(...await pagePoint(page, 650, 200));
      await sleep(400);
    }
    if (game === 'planetshot') { await fingers.start(...await pagePoint(page, 650, 220)); await sleep(300); }
    await save();
  },
};

await runOne(site, FIREFOX ? 'firefox' : 'chromium', `${game} ${checkName} (${device})`, async (browser, url) => {
  assert(checks[check], `no check ${check}`);
  assert(DEVICES[device] || FIREFOX || check === 'desktop', `no device ${device}`);
  await checks[check](browser, url);
});
