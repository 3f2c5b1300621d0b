// One web test: node run.mjs SITE_DIR GAME CHECK [BROWSER]. Serves the built
// folder with a plain static server (no special headers), opens the game's
// page in a real browser and checks one behaviour, as a player would meet
// it. Exits 0 when it holds, 1 (with the reason) when not.
import { serve, launch, openGame, grab, waitFor, readThrust, THRUST } from './harness.mjs';

const [site, game, checkName, browserName = 'chromium'] = process.argv.slice(2);
// A check may carry an argument after its name: thrust_KeyW.
const [check, checkArg] = checkName.split(/_(?=[A-Z])/);
const sleep = ms => new Promise(r => setTimeout(r, ms));
function assert(ok, message) { if (!ok) throw new Error(message); }

// Pixels of `colour` inside the box [x0, y0, x1, y1] of the game's screen.
function count(img, [x0, y0, x1, y1], colour) {
  let n = 0;
  for (let y = y0; y <= y1; y++)
    for (let x = x0; x <= x1; x++) if (img.at(x, y).join() === colour.join()) n++;
  return n;
}
// Middle of the pixels of `colour` in the whole screen, or null.
function centre(img, colour, box = [0, 0, img.w - 1, img.h - 1]) {
  let sx = 0, sy = 0, n = 0;
  for (let y = box[1]; y <= box[3]; y++)
    for (let x = box[0]; x <= box[2]; x++)
      if (img.at(x, y).join() === colour.join()) { sx += x; sy += y; n++; }
  return n ? [sx / n, sy / n] : null;
}

const RED = [255, 0, 0], WHITE = [255, 255, 255], YELLOW = [255, 255, 0];
// What each game's first picture shows, where (the same facts as the
// window tests: colours in their places).
const FIRST_FRAME = {
  planetshot: [['the clock in the top left', [6, 6, 67, 12], [0, 200, 0]],
               ['the gun in the middle', [385, 285, 415, 315], YELLOW]],
  orbitchase: [['the score box in the top left', [0, 0, 54, 22], [114, 255, 196]]],
  gravwing: [['the ship in the middle', [390, 290, 410, 310], RED],
             ['the arena\'s left edge', [0, 0, 10, 599], WHITE]],
  softland: [['the walls and ground', [0, 0, 639, 479], WHITE],
             ['the lander at the top', [280, 0, 360, 120], WHITE]],
};

// The point of the page where a screen pixel is shown, however scaled.
async function pagePoint(page, x, y) {
  return page.evaluate((x, y) => {
    const c = document.getElementById('screen');
    const r = c.getBoundingClientRect();
    return [r.left + (x + 0.5) * r.width / c.width, r.top + (y + 0.5) * r.height / c.height];
  }, x, y);
}

async function moveTo(page, x, y) {
  const [px, py] = await pagePoint(page, x, y);
  await page.mouse.move(px, py);
}

async function scale(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    return c.getBoundingClientRect().width / c.width;
  });
}

// gravwing's keys: each pushes the ship one way along one axis (x right,
// y down).
const THRUST_KEYS = { KeyW: ['y', -1], ArrowUp: ['y', -1], KeyS: ['y', 1], ArrowDown: ['y', 1],
                      KeyA: ['x', -1], ArrowLeft: ['x', -1], KeyD: ['x', 1], ArrowRight: ['x', 1] };

// softland's lander: its white pixels between the walls, above the ground;
// the centre and bottom of its ring and its heading (the mark from the
// centre), or null when it is not on screen. The red outcome message
// across the middle tells a flight has ended.
const LANDER_BOX = [52, 0, 588, 455];
async function lander(page) {
  // Found in the page: only the few white pixels come back.
  const pts = await page.evaluate(([x0, y0, x1, y1]) => {
    const c = document.getElementById('screen');
    const w = x1 - x0 + 1, d = c.getContext('2d').getImageData(x0, y0, w, y1 - y0 + 1).data;
    const found = [];
    for (let i = 0; i < d.length; i += 4)
      if (d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 255) found.push([x0 + (i / 4) % w, y0 + Math.floor(i / 4 / w)]);
    return found;
  }, LANDER_BOX);
  if (pts.length === 0) return null;
  const xs = pts.map(p => p[0]), ys = pts.map(p => p[1]);
  const top = Math.min(...ys), bottom = Math.max(...ys), left = Math.min(...xs), right = Math.max(...xs);
  const cx = (left + right) / 2, cy = bottom - 10;
  // The heading mark: pixels well inside the ring, away from the centre.
  const mark = pts.filter(([x, y]) => { const r = Math.hypot(x - cx, y - cy); return r >= 2 && r <= 6.5; });
  // A whole ring (not one torn between two frames, nor cut by the top).
  const whole = top > 0 && bottom < 440 && bottom - top === 20 && right - left === 20;
  const heading = mark.length && whole
    ? Math.atan2(mark.reduce((s, p) => s + p[1], 0) / mark.length - cy, mark.reduce((s, p) => s + p[0], 0) / mark.length - cx)
    : null;
  return { cx, cy, bottom, heading };
}
async function outcomeShown(page) {
  return count(await grab(page, [0, 236, 639, 246]), [0, 236, 639, 246], RED) > 20;
}
// A key after the outcome's pause starts the next flight: pressed again
// until the message goes.
async function nextFlight(page, key = 'Space', hold = false) {
  await waitFor('an outcome message', 15, () => outcomeShown(page), 50);
  await waitFor('the next flight', 15, async () => {
    await page.keyboard.down(key);
    const gone = await waitFor('', 0.5, async () => !(await outcomeShown(page)), 50).catch(() => false);
    if (!gone || !hold) await page.keyboard.up(key);
    return gone;
  });
}
// Turned by `a` radians from `b`, in (-pi, pi].
const turned = (a, b) => { let d = a - b; while (d <= -Math.PI) d += 2 * Math.PI; while (d > Math.PI) d -= 2 * Math.PI; return d; };

// The times (ms, on the game's thread) of the changes of the screen's
// picture from the `from`th on, as the graphics driver noted them.
async function pictureChanges(page, from = 0) {
  const c = await page.evaluate(from => AllegroWeb.changes(from), from);
  assert(c.from === from || from === 0, `the driver no longer keeps change ${from}`);
  return c;
}

// The tick period (ms) that fits runs of [tick, time] best: least squares
// with one slope for all and a start of its own for each run, so that a
// picture shown late now and then weighs little.
function tickPeriod(runs) {
  let num = 0, den = 0;
  for (const run of runs) {
    const k = run.reduce((s, p) => s + p[0], 0) / run.length, t = run.reduce((s, p) => s + p[1], 0) / run.length;
    for (const [ki, ti] of run) { num += (ki - k) * (ti - t); den += (ki - k) ** 2; }
  }
  return num / den;
}

// Pacing of the games with no end of their own, from their ticks: each tick
// draws a new picture, which the graphics driver sees change on the game's
// thread (between ticks the same picture is copied again and again).
// gravwing runs one tick per pass of its loop, and every tick moves its
// pursuers, bullets or view (while any is left to move): its pictures are
// its ticks, one by one.
// softland runs every tick due before its picture, and its clock's text
// changes on its own picture just after every third tick: its pictures
// come in bunches at its ticks, and a gap of n periods between bunches is
// n ticks (a pass that came late). Its flights with no key fall freely;
// only the flights' pictures count, not the outcome's pause between them.
// Over more than 10 s of ticks, the period that fits them best within 1 %
// of the game's own.
async function pacingTicks(b, url) {
  const { page, problems } = await openGame(b, url, game);
  const PERIOD = { gravwing: 33, softland: 1000 / 30 }[game], MIN_TICKS = 315;
  const runs = [];
  let ticks = 0;
  if (game === 'gravwing') {
    // A world where a well took the ship and the pursuers have knocked one
    // another out of the arena may stand still: dealt again.
    for (let world = 1; !runs.length; world++) {
      assert(world <= 3, 'three worlds stood still');
      if (world > 1) await page.reload();
      // Its first ticks may move nothing yet: counted from its 30th picture.
      const start = await waitFor('30 pictures', 30, async () => {
        const { count } = await pictureChanges(page).catch(() => ({ count: 0 }));
        return count >= 30 && count - 1;
      }, 100);
      let seen = start, seenAt = Date.now(), still = false;
      await waitFor(`${MIN_TICKS} ticks`, 60, async () => {
        const { count } = await pictureChanges(page);
        if (count > seen) { seen = count; seenAt = Date.now(); }
        still = Date.now() - seenAt > 2000;
        return still || count - 1 - start >= MIN_TICKS;
      }, 200);
      if (still) { console.log(`gravwing: no new picture for 2 s (world ${world}), dealt again`); continue; }
      const { times } = await pictureChanges(page, start);
      runs.push(times.map((t, i) => [i, t]));
      ticks = times.length - 1;
      const gaps = times.slice(1).map((t, i) => t - times[i]);
      console.log(`gravwing: ${ticks} pictures in ${((times[ticks] - times[0]) / 1000).toFixed(3)} s, ` +
        `${gaps.filter(g => g > 1.5 * PERIOD).length} gaps longer than 1.5 ticks (the longest ` +
        `${Math.max(...gaps).toFixed(0)} ms)`);
    }
  } else {
    const FLIGHT_GAP_MS = 200, BUNCH_MS = PERIOD / 3;
    await page.focus('#screen');
    let read = 0;
    for (let flight = 0; ticks < MIN_TICKS; flight++) {
      assert(flight < 24, `only ${ticks} ticks in ${flight} flights`);
      await nextFlight(page);
      // The changes since the last flight began, split where the outcome's
      // pause left a gap: the flight that ended, then the one just begun.
      const { count, times } = await pictureChanges(page, read);
      const parts = [[]];
      for (let i = 0; i < times.length; i++) {
        if (i > 0 && times[i] - times[i - 1] > FLIGHT_GAP_MS) parts.push([]);
        parts[parts.length - 1].push(times[i]);
      }
      read = count - parts[parts.length - 1].length;
      if (parts.length < 2) continue;
      // Its first picture is its start, before any tick; then bunches.
      const flightTimes = parts[parts.length - 2].slice(1);
      const run = [];
      for (let i = 0; i < flightTimes.length; i++) {
        const t = flightTimes[i];
        if (i > 0 && t - flightTimes[i - 1] < BUNCH_MS) continue;
        run.push([run.length ? run[run.length - 1][0] + Math.round((t - run[run.length - 1][1]) / PERIOD) : 0, t]);
      }
      const last = run.length ? run[run.length - 1][0] : 0;
      // A free fall meets the ground on its 43rd tick: a flight of another
      // length was not one.
      if (last < 39 || last > 41) { console.log(`flight ${flight}: ${last} ticks, left out`); continue; }
      runs.push(run);
      ticks += last;
    }
    console.log(`softland: ${runs.length} flights, ${ticks} ticks`);
  }
  const period = tickPeriod(runs), rate = 1000 / period, expected = 1000 / PERIOD;
  console.log(`${game}: ${rate.toFixed(3)} ticks a second (expected ${expected.toFixed(3)})`);
  assert(ticks >= MIN_TICKS, `only ${ticks} ticks`);
  assert(Math.abs(rate - expected) <= expected * 0.01, `${rate.toFixed(3)} ticks a second`);
  assert(problems.length === 0, 'console: ' + problems.join('; '));
}

const checks = {
  // The first picture, its time from opening the page, the console clean.
  async first_frame(b, url) {
    const { page, problems } = await openGame(b, url, game);
    const img = await grab(page);
    for (const [what, box, colour] of FIRST_FRAME[game])
      assert(count(img, box, colour) > 0, `no ${what}`);
    const ms = await page.evaluate(() => performance.getEntriesByName('game-first-frame')[0].startTime);
    console.log(`first frame ${ms.toFixed(0)} ms after the page was opened (its second load, the service worker's)`);
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },

  // planetshot's clock is printed on the screen after each frame's copy:
  // every picture the page shows carries it. Read on the page at each of
  // its frames, just after the game's picture was put on the canvas, while
  // the pointer circles the gun so that every step draws a new picture.
  async clock(b, url) {
    const { page, problems } = await openGame(b, url, game);
    const [x0, y0, x1, y1] = FIRST_FRAME.planetshot[0][1];
    const PICTURES = 300, SECONDS = 30, CIRCLE = 150, TURN_STEPS = 24;
    const seen = page.evaluate((x0, y0, w, h, pictures, seconds) => new Promise(resolve => {
      const context = document.getElementById('screen').getContext('2d');
      let shown = 0, without = 0, last = AllegroWeb.stats.frames;
      const end = performance.now() + seconds * 1000;
      const look = () => {
        if (AllegroWeb.stats.frames !== last) {
          last = AllegroWeb.stats.frames;
          const d = context.getImageData(x0, y0, w, h).data;
          let clock = false;
          for (let i = 0; i < d.length && !clock; i += 4)
            clock = d[i] === 0 && d[i + 1] === 200 && d[i + 2] === 0;
          shown++;
          if (!clock) without++;
        }
        if (shown >= pictures || performance.now() > end) resolve({ shown, without });
        else requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    }), x0, y0, x1 - x0 + 1, y1 - y0 + 1, PICTURES, SECONDS);
    let done = false;
    seen.finally(() => { done = true; });
    for (let i = 0; !done; i++) {
      const a = 2 * Math.PI * i / TURN_STEPS;
      await moveTo(page, 400 + CIRCLE * Math.cos(a), 300 + CIRCLE * Math.sin(a));
      await sleep(20);
    }
    const { shown, without } = await seen;
    console.log(`${shown} pictures, ${without} of them without the clock`);
    assert(shown >= PICTURES, `only ${shown} pictures in ${SECONDS} s`);
    assert(without === 0, `${without} of ${shown} pictures without the clock`);
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },

  // gravwing's pointer ring follows the pointer, in the game's pixels, on a
  // canvas shown larger and smaller than the screen.
  async pointer_scaled(b, url) {
    for (const [w, h] of [[1700, 1400], [500, 420]]) {
      const { page, problems } = await openGame(b, url, game, w, h);
      const s = await scale(page);
      assert(Math.abs(s - 1) > 0.2, `the canvas is not scaled (${s})`);
      for (const [x, y] of [[200, 150], [600, 450]]) {
        await moveTo(page, x, y);
        await waitFor(`the ring at ${x},${y} (scale ${s.toFixed(2)})`, 5, async () => {
          const box = [x - 30, y - 30, x + 30, y + 30];
          const c = centre(await grab(page, box), RED, box);
          return c && Math.abs(c[0] - x) <= 2 && Math.abs(c[1] - y) <= 2;
        }, 50).catch(async e => {
          throw new Error(`${e.message}; red pixels around ${centre(await grab(page), RED)}`);
        });
      }
      assert(problems.length === 0, 'console: ' + problems.join('; '));
      await page.close();
    }
  },

  // planetshot: the gun turns to the pointer; a charged shot leaves it.
  async aim_and_fire(b, url) {
    // Planets lie at random and may lie right beside the gun, where they
    // swallow a shot at once: such a world is dealt again.
    const PLANET = [[0, 0, 200], [20, 20, 230]];
    const WAY_OUT = [416, 290, 540, 310];
    const WORLDS = 6;
    let page, problems;
    for (let world = 0; ; world++) {
      assert(world < WORLDS, `no world of ${WORLDS} left the gun's right side clear`);
      ({ page, problems } = await openGame(b, url, game, 1000, 700));
      const way = await grab(page, WAY_OUT);
      let clear = true;
      for (let y = WAY_OUT[1]; y <= WAY_OUT[3] && clear; y++)
        for (let x = WAY_OUT[0]; x <= WAY_OUT[2] && clear; x++)
          clear = !PLANET.some(c => way.at(x, y).join() === c.join());
      if (clear) break;
      await page.close();
    }
    // The barrel's white core, read inside the gun's own 32 pixels only: a
    // target placed near the gun is white too.
    const GUN = [384, 284, 415, 315];
    const gun = async () => centre(await grab(page, GUN), WHITE, GUN);
    await moveTo(page, 400, 100);
    await waitFor('the gun to point up', 5, async () => { const c = await gun(); return c && c[1] < 295; });
    await moveTo(page, 700, 300);
    await waitFor('the gun to point right', 5, async () => { const c = await gun(); return c && c[0] > 405; });
    // The shot: its pale yellow core, a colour only shots have, to the right
    // of the gun (it leaves at the muzzle, right of the gun's 32 pixels),
    // where none was before. Anywhere on that side: a planet may pull it
    // off its line or swallow it soon after.
    const SHOT_CORE = [255, 255, 127];
    const SHOT_BOX = [GUN[2] + 1, 0, 799, 599];
    const shotAt = (img, x, y) => img.at(x, y).join() === SHOT_CORE.join();
    // A press on a busy page may come and go between two of the game's
    // steps, as a player's too-quick click does: up to three presses, as a
    // player would try again; a game that never fires fails all three.
    const PRESSES = 3;
    let fired = false;
    for (let press = 0; press < PRESSES && !fired; press++) {
      const before = await grab(page, SHOT_BOX);
      // Half a charge (a full one takes about 0.7 s): a shot slow enough
      // to be seen on its way.
      await page.mouse.down();
      await sleep(350);
      await page.mouse.up();
      fired = await waitFor('a shot to leave the gun', 5, async () => {
        const now = await grab(page, SHOT_BOX);
        for (let y = SHOT_BOX[1]; y <= SHOT_BOX[3]; y++)
          for (let x = SHOT_BOX[0]; x <= SHOT_BOX[2]; x++)
            if (shotAt(now, x, y) && !shotAt(before, x, y)) return true;
        return false;
      }, 10).then(() => true, () => false);
    }
    assert(fired, `no shot left the gun in ${PRESSES} presses`);
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },

  // orbitchase: the player's body is pulled towards the pointer.
  async pull(b, url) {
    const { page, problems } = await openGame(b, url, game, 900, 700);
    const BODY = [77, 148, 255];
    const where = async () => centre(await grab(page), BODY);
    const start = await where();
    assert(start, 'no player body');
    const target = [start[0] < 320 ? 620 : 20, start[1] < 240 ? 460 : 20];
    await moveTo(page, target[0], target[1]);
    const d0 = Math.hypot(start[0] - target[0], start[1] - target[1]);
    await waitFor('the body to come closer to the pointer', 15, async () => {
      const p = await where();
      return p && Math.hypot(p[0] - target[0], p[1] - target[1]) < d0 - 100;
    }, 300);
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },

  // gravwing: the key (THRUST_KEYS; the check is named after it, e.g.
  // thrust_KeyW) pushes the ship its way, on a canvas shown scaled. The
  // view follows the ship, so the ship's path is read from the world
  // moving under it (the edges and wells), against the game's own ticks
  // (its pictures, counted by the graphics driver), which a busy machine
  // delays. The wells pull the ship all the time, mostly the way W, A, Up
  // and Left push. The ship's velocity and acceleration are read at the
  // press (from 15 ticks or more before it), and its velocity late in the
  // key's hold of 30 ticks. Beyond what the acceleration at the press and
  // the change in the pull of the wells in view made of it on the way, the
  // key must have changed it its way by at least half of what the thrust
  // alone gives (0.2 units a tick each tick), and by more than across. A
  // world that swallows the ship, that shows nothing to read the path
  // from, or where the ship comes close to an edge (a bounce) or to a well
  // (a pull that changes faster than the looks follow): WALL_MARGIN,
  // PULL_SWING, is dealt again. Read by readThrust (harness.mjs), which
  // the touch tests share.
  async thrust(b, url, server, code) {
    const [axis, sign] = THRUST_KEYS[code];
    const across = axis === 'x' ? 'y' : 'x';
    const WORLDS = 50;
    // The least share of the thrust's own change that the key must make.
    const MIN_SHARE = 0.5;
    for (let world = 1; ; world++) {
      assert(world <= WORLDS, `${code}: no world of ${WORLDS} kept the ship and its path in view`);
      const { page, problems } = await openGame(b, url, game, 1700, 1400);
      const s = await scale(page);
      assert(Math.abs(s - 1) > 0.2, `the canvas is not scaled (${s})`);
      await page.focus('#screen');
      assert(await page.evaluate(() => document.activeElement === document.getElementById('screen')),
        'the canvas has no focus');
      // The pointer's red ring starts at the centre, over the ship: moved
      // to a corner, so that red at the centre is the ship.
      await moveTo(page, 760, 560);
      await waitFor('the ring to leave the ship', 5, async () => {
        const box = [730, 530, 790, 590];
        const c = centre(await grab(page, box), RED, box);
        return c && Math.abs(c[0] - 760) <= 2 && Math.abs(c[1] - 560) <= 2;
      }, 50);
      const { lost, pushed, held, path, around, pressedAt, before, after } = await readThrust(page,
        () => page.keyboard.down(code), () => page.keyboard.up(code));
      assert(problems.length === 0, 'console: ' + problems.join('; '));
      await page.close();
      if (lost) {
        console.log(`${code}: ${lost} (world ${world}), dealt again`);
        // The world is drawn from the clock's second: the next one differs.
        await sleep(1100);
        continue;
      }
      const thrust = THRUST * held;
      console.log(`${code}: ${path.length} looks (${before.length} before the key, ${after.length} late in its hold); ` +
        `the key changed the ship's velocity by ${pushed.x.toFixed(2)}, ${pushed.y.toFixed(2)} units a tick ` +
        `beyond the wells' pull (thrust alone: ${(sign * thrust).toFixed(2)} along ${axis})`);
      if (!(sign * pushed[axis] >= MIN_SHARE * thrust) || !(Math.abs(pushed[across]) < sign * pushed[axis]))
        console.log(`${code}: pressed at tick ${pressedAt}; looks [tick, x, y, pull x, pull y, nearest edge]: ` +
          path.map((p, i) => [...p, ...around[i].pull.map(v => v.toFixed(3)), around[i].wall].join(' ')).join('; '));
      assert(sign * pushed[axis] >= MIN_SHARE * thrust, `${code} did not push the ship ${sign < 0 ? 'back' : 'on'} along ${axis}`);
      assert(Math.abs(pushed[across]) < sign * pushed[axis], `${code} pushed the ship across more than along ${axis}`);
      return;
    }
  },

  // softland: a flight without a key falls; one started with the engine
  // on (UP held) does what no flight without it can: heading straight up,
  // it rises above where it started (or off the top); tilted, it is pushed
  // sideways further than a flight's drift ever takes it (2 px a tick, at
  // most 84 px before it lands) while it is still high.
  async engine(b, url) {
    const { page, problems } = await openGame(b, url, game, 900, 700);
    await page.click('#screen');
    let start = await lander(page);
    // The first flight may be over by now: the next one is the control.
    if (!start || start.bottom >= 300 || await outcomeShown(page)) {
      await nextFlight(page);
      start = await lander(page);
    }
    assert(start && start.bottom < 300, `no lander in the upper half (${JSON.stringify(start)})`);
    await waitFor('the lander to fall without the engine', 10, async () => {
      const l = await lander(page);
      return l && l.bottom > start.bottom + 100;
    }, 30);
    const START_BOTTOM = 20;  // the ring's lowest pixel as a flight starts
    const START_X = 320, MAX_DRIFT = 100;
    await nextFlight(page, 'ArrowUp', true);
    await waitFor('the engine to lift or push the lander', 10, async () => {
      if (await outcomeShown(page)) throw new Error('the flight with the engine on ended first');
      const l = await lander(page);
      return l === null || l.bottom <= START_BOTTOM - 4 ||
        (Math.abs(l.cx - START_X) > MAX_DRIFT && l.bottom < 100);
    }, 20);
    await page.keyboard.up('ArrowUp');
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },

  // softland: RIGHT turns the lander clockwise, LEFT the other way; with
  // no key its heading stays.
  async turn(b, url) {
    const { page, problems } = await openGame(b, url, game, 900, 700);
    await page.click('#screen');
    for (const [code, sign] of [['ArrowRight', 1], ['ArrowLeft', -1]]) {
      let done = false;
      for (let flight = 1; flight <= 4 && !done; flight++) {
        // Two looks at a whole lander in one flight, before the key.
        const looks = [];
        await waitFor('a whole lander in flight', 20, async () => {
          if (await outcomeShown(page)) { await nextFlight(page); looks.length = 0; return false; }
          const l = await lander(page);
          if (l && l.heading !== null) looks.push(l);
          return looks.length >= 2;
        }, 10);
        const [l0, l1] = looks;
        assert(Math.abs(turned(l1.heading, l0.heading)) < 0.2, `the heading moved with no key (${JSON.stringify([l0, l1])})`);
        await page.keyboard.down(code);
        // The first window the heading enters: turned 0.4..2.5 rad one way
        // or the other (0.1 rad a tick).
        const way = await waitFor(`${code} to turn the lander`, 10, async () => {
          const l = await lander(page);
          if (l && l.heading !== null) {
            const d = turned(l.heading, l0.heading);
            if (Math.abs(d) >= 0.4 && Math.abs(d) <= 2.5) return Math.sign(d);
          }
          if (await outcomeShown(page)) return 'ended';
          return false;
        }, 20);
        await page.keyboard.up(code);
        if (way === 'ended') { console.log(`${code}: the flight ended first, again`); continue; }
        assert(way === sign, `${code} turned the lander the wrong way`);
        done = true;
      }
      assert(done, `${code}: no flight to test it in`);
    }
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },

  // Game keys stay the game's: with the canvas focused, the arrows and
  // Space do not scroll a page that can scroll (as they do with the
  // page's body focused).
  async no_scroll(b, url) {
    const { page, problems } = await openGame(b, url, game, 900, 700);
    await page.evaluate(() => {
      const tall = document.createElement('div');
      tall.style.height = '5000px';
      document.body.appendChild(tall);
      window.seen = [];
      window.addEventListener('keydown', e => window.seen.push([e.code, e.defaultPrevented]));
    });
    assert(await page.evaluate(() => document.documentElement.scrollHeight > innerHeight + 1000), 'the page cannot scroll');
    const scrollY = () => page.evaluate(() => window.scrollY);
    const settled = () => page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
    // The control: the same key scrolls the page when the canvas has no focus.
    await page.evaluate(() => { document.activeElement.blur(); document.body.focus(); });
    await page.keyboard.press('ArrowDown');
    await waitFor('ArrowDown to scroll the unfocused page', 10, async () => (await scrollY()) > 0);
    // Its smooth scroll over: the same place two frames apart.
    let last = -1;
    await waitFor('the scroll to end', 10, async () => {
      const y = await scrollY(); await settled();
      const still = y === last; last = y; return still;
    });
    for (const code of ['ArrowDown', 'ArrowUp', 'ArrowLeft', 'ArrowRight', 'Space']) {
      await page.evaluate(() => { window.scrollTo({ top: 0, behavior: 'instant' }); window.seen = []; });
      await waitFor('the page back at its top', 5, async () => (await scrollY()) === 0);
      await page.focus('#screen');
      await page.keyboard.press(code);
      const seen = await waitFor(`${code} to reach the page`, 10, () => page.evaluate(() => window.seen[0]));
      await settled();
      assert(seen[1], `${code} was left to the page`);
      assert((await scrollY()) === 0, `${code} scrolled the page`);
    }
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },

  // planetshot's arrow pointer shows over the canvas; softland's is
  // hidden, as on the desktop.
  async cursor(b, url) {
    const { page, problems } = await openGame(b, url, game, 900, 700);
    const expected = { planetshot: 'default', softland: 'none' }[game];
    assert(expected, `no pointer known for ${game}`);
    await moveTo(page, 320, 240);
    await waitFor(`the pointer over the canvas to be "${expected}"`, 10, () =>
      page.$eval('#screen', (c, want) => getComputedStyle(c).cursor === want, expected));
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },

  // softland: a key held when the canvas loses focus is let go: RIGHT
  // turns the lander until the focus moves away, then its heading stays
  // while the lander falls on (the game's ticks going on).
  async blur(b, url) {
    const { page, problems } = await openGame(b, url, game, 900, 700);
    let done = false;
    for (let flight = 1; flight <= 4 && !done; flight++) {
      await page.click('#screen');
      if (await outcomeShown(page)) await nextFlight(page);
      let l0 = null;
      await waitFor('a whole lander in flight', 20, async () => {
        if (await outcomeShown(page)) { await nextFlight(page); return false; }
        l0 = await lander(page);
        return l0 && l0.heading !== null;
      }, 10);
      await page.keyboard.down('ArrowRight');
      const turning = await waitFor('RIGHT to turn the lander', 10, async () => {
        const l = await lander(page);
        if (l && l.heading !== null && Math.abs(turned(l.heading, l0.heading)) >= 0.2) return 'turning';
        return (await outcomeShown(page)) && 'ended';
      }, 10);
      if (turning === 'ended') { await page.keyboard.up('ArrowRight'); continue; }
      await page.evaluate(() => document.getElementById('screen').blur());
      assert(await page.evaluate(() => document.activeElement !== document.getElementById('screen')), 'the canvas kept the focus');
      // The release read by the library, and a tick later, two whole looks
      // 40 px of fall apart (some ticks) with one heading.
      await waitFor('the library to read the release', 5, () => page.evaluate(() => AllegroWeb.pending() === 0));
      const atRelease = await lander(page);
      let first = null, last = null;
      const held = await waitFor('the heading to stay after the focus moved', 10, async () => {
        const l = await lander(page);
        if (l && l.heading !== null && atRelease && l.cy >= atRelease.cy + 10) {
          if (!first) first = l;
          else if (l.cy - first.cy >= 40) {
            last = l;
            return Math.abs(turned(l.heading, first.heading)) < 0.15 ? 'held' : 'turned';
          }
        }
        return (await outcomeShown(page)) && 'ended';
      }, 10);
      await page.keyboard.up('ArrowRight');
      if (held === 'ended') { console.log('the flight ended first, again'); continue; }
      assert(held === 'held', `the lander kept turning after the focus moved away (${JSON.stringify([first, last])})`);
      done = true;
    }
    assert(done, 'no flight to test it in');
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },

  // ESC ends the game; its last frame stays with "Play again", which
  // starts a new game.
  async escape(b, url) {
    const { page, problems } = await openGame(b, url, game);
    await page.click('#screen');
    await page.keyboard.down('Escape');
    await waitFor('the end', 10, () => page.evaluate(() => AllegroWeb.stats.ended));
    await page.keyboard.up('Escape');
    const again = await page.$eval('#again', e => !e.hidden && e.textContent);
    assert(again === 'Play again', 'no "Play again" button');
    const img = await grab(page);
    let lit = 0;
    for (let y = 0; y < img.h; y += 4) for (let x = 0; x < img.w; x += 4) if (img.at(x, y).some(v => v)) lit++;
    assert(lit > 0, 'the last frame is not shown');
    await page.click('#again');
    await waitFor('a new game', 30, () => page.evaluate(() =>
      typeof AllegroWeb !== 'undefined' && !AllegroWeb.stats.ended && AllegroWeb.stats.firstFrame >= 0).catch(() => false));
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },

  // Pacing from the game's own clock: planetshot's clock runs out 30 s
  // after its first frame when nothing is hit (100 steps a second);
  // orbitchase's 901 ticks make 30.0 s from its first frame to its last
  // (30 a second), which it then holds 4 s. Timed on the game's own thread
  // (its frames reaching the screen, its end), within 1 %. gravwing and
  // softland have no end of their own: their ticks are counted from the
  // pictures they draw (pacing_ticks).
  async pacing(b, url) {
    if (game === 'gravwing' || game === 'softland') return pacingTicks(b, url);
    const { page, problems } = await openGame(b, url, game);
    const expected = { planetshot: 30.0, orbitchase: 30.0 }[game];
    await waitFor('the game\'s own end', expected + 20, () => page.evaluate(() => AllegroWeb.stats.ended), 200);
    const { first, last, end } = await page.evaluate(() => AllegroWeb.stats.game);
    const played = (game === 'planetshot' ? end : last) - first;
    console.log(`${game}: ${(played / 1000).toFixed(3)} s of play (expected ${expected} s)`);
    assert(Math.abs(played / 1000 - expected) <= expected * 0.01, `played ${played} ms`);
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },

  // Once the folder has been loaded, the game plays with the server gone.
  async offline(b, url, server) {
    const first = await openGame(b, url, game);
    await first.page.close();
    server.stop();
    await waitFor('the server to stop', 5, () => server.process.exitCode !== null || server.process.signalCode !== null);
    const again = await openGame(b, url, game);
    assert(again.problems.length === 0, 'console: ' + again.problems.join('; '));
  },
};

const server = await serve(site);
const b = await launch(browserName);
let status = 0;
try {
  assert(checks[check], `no check ${check}`);
  await checks[check](b.browser, server.url, server, checkArg);
  console.log(`ok: ${game} ${checkName} (${browserName})`);
} catch (e) {
  console.error(`FAILED: ${game} ${checkName} (${browserName}): ${e.message}`);
  status = 1;
} finally {
  await b.close();
  server.stop();
}
process.exit(status);
