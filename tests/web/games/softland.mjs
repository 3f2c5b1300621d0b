// softland's own web checks: the engine, the turns, a key let go when the
// canvas loses focus, its pacing; and its touch play: the engine and turn
// controls, let go however the fingers leave.
import { openGame, grab, waitFor, FIRST_FRAME as FIRST_FRAMES } from '../harness.mjs';
import {
  assert, commonChecks, count, PACING_MIN_TICKS, pacingTicks, pagePoint, pictureChanges, RED, sleep,
  WHITE
} from '../checks.mjs';

const game = 'softland';
// The game's tick, ms: 30 a second.
const PERIOD = 1000 / 30;
// What the game's first picture shows, where (the same facts as the
// window tests: colours in their places).
const FIRST_FRAME = FIRST_FRAMES.softland;

// softland's lander: its white pixels between the walls, above the ground;
// the centre and bottom of its ring and its heading (the mark from the
// centre), or null when it is not on screen. The red outcome message
// across the middle tells a flight has ended.
const LANDER_BOX = [52, 0, 588, 455];
export async function lander(page) {
  // Found in the page: only the few white pixels come back.
  const { pts, at } = await page.evaluate(([x0, y0, x1, y1]) => {
    const c = document.getElementById('screen');
    const w = x1 - x0 + 1, d = c.getContext('2d').getImageData(x0, y0, w, y1 - y0 + 1).data;
    const found = [];
    for (let i = 0; i < d.length; i += 4)
      if (d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 255) found.push([x0 + (i / 4) % w, y0 + Math.floor(i / 4 / w)]);
    return { pts: found, at: performance.now() };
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
  return { cx, cy, bottom, heading, at };
}
// Turned by `a` radians from `b`, in (-pi, pi].
export const turned = (a, b) => { let d = a - b; while (d <= -Math.PI) d += 2 * Math.PI; while (d > Math.PI) d -= 2 * Math.PI; return d; };
// The mark is 5 px long and drawn at whole pixels: two readings of one
// heading differ by up to 0.32 rad (every heading and fraction of a pixel
// tried), and a key turns the lander 0.1 a tick. So a turn counts from
// TURNING (two ticks at least); a heading held is one that moved less than
// HOLD_TOLERANCE over HOLD_MS (12 ticks: a key still down turns it 1.2)
// and HOLD_FALL px of fall.
export const READ_SPREAD = 0.35, TURNING = 0.5;
const HOLD_TOLERANCE = 0.45, HOLD_MS = 400, HOLD_FALL = 40;
// Whether the heading held from look `first` to look `l`: null while they
// are too close to tell.
export function headingHeld(first, l) {
  if (l.at - first.at < HOLD_MS || l.cy - first.cy < HOLD_FALL) return null;
  return Math.abs(turned(l.heading, first.heading)) < HOLD_TOLERANCE;
}
export async function outcomeShown(page) {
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

export const checks = {
  ...commonChecks(game, FIRST_FRAME),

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
        assert(Math.abs(turned(l1.heading, l0.heading)) < READ_SPREAD, `the heading moved with no key (${JSON.stringify([l0, l1])})`);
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
        if (l && l.heading !== null && Math.abs(turned(l.heading, l0.heading)) >= TURNING) return 'turning';
        return (await outcomeShown(page)) && 'ended';
      }, 10);
      if (turning === 'ended') { await page.keyboard.up('ArrowRight'); continue; }
      await page.evaluate(() => document.getElementById('screen').blur());
      assert(await page.evaluate(() => document.activeElement !== document.getElementById('screen')), 'the canvas kept the focus');
      // The release, handed to the library with the focus's move, and a
      // tick later, two whole looks far enough apart with one heading.
      const atRelease = await lander(page);
      let first = null, last = null;
      const held = await waitFor('the heading to stay after the focus moved', 10, async () => {
        const l = await lander(page);
        if (l && l.heading !== null && atRelease && l.cy >= atRelease.cy + 10) {
          if (!first) first = l;
          else if (headingHeld(first, l) !== null) {
            last = l;
            return headingHeld(first, l) ? 'held' : 'turned';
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

  // softland runs every tick due before its picture, and its clock's text
  // changes on its own picture just after every third tick: its pictures
  // come in bunches at its ticks, and a gap of n periods between bunches is
  // n ticks (a pass that came late). Its flights with no key fall freely;
  // only the flights' pictures count, not the outcome's pause between them.
  pacing(b, url) {
    return pacingTicks(b, url, game, PERIOD, async page => {
      const MIN_TICKS = PACING_MIN_TICKS;
      const runs = [];
      let ticks = 0;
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
      return { runs, ticks };
    });
  },
};

// Touch play (touch.mjs runs it): two turns and the engine, its two lines
// of text kept clear; a tap on the game starts the next flight.
// softland: a tap on the game after an outcome starts the next flight
// (tapped again until the message goes); `hold` presses a control instead
// and keeps it down (any key starts the next flight).
async function nextFlightByTouch(page, fingers, hold = null) {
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
    if (await outcomeShown(page)) { await nextFlightByTouch(page, fingers); looks.length = 0; return false; }
    const l = await lander(page);
    if (l && l.heading !== null && l.bottom < 250) looks.push(l);
    return looks.length >= 2;
  }, 10);
  return looks;
}

export const touch = {
  checks: {
    // softland: the engine held (from the flight's start, its press the
    // "any key") lifts the lander or pushes it sideways as no flight without
    // it goes; Turn right turns it clockwise, Turn left the other way.
    async engine(b, url, t) {
      const { page, problems, fingers } = await t.open(b, url);
      const engine = t.middle((await t.box(await t.control(page, 'Engine'))).rect);
      const START_BOTTOM = 20, START_X = 320, MAX_DRIFT = 100;
      await waitFor('a flight to end', 20, () => outcomeShown(page), 50);
      const id = await nextFlightByTouch(page, fingers, engine);
      await waitFor('the engine to lift or push the lander', 10, async () => {
        if (await outcomeShown(page)) throw new Error('the flight with the engine on ended first');
        const l = await lander(page);
        return l === null || l.bottom <= START_BOTTOM - 4 || (Math.abs(l.cx - START_X) > MAX_DRIFT && l.bottom < 100);
      }, 20);
      await fingers.end(id);
      t.problemsCheck(problems);
    },

    async turn(b, url, t) {
      const { page, problems, fingers } = await t.open(b, url);
      for (const [name, sign] of [['Turn right', 1], ['Turn left', -1]]) {
        const at = t.middle((await t.box(await t.control(page, name))).rect);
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
      t.problemsCheck(problems);
    },

    // softland: Turn right and the engine held by two fingers are both let
    // go when the fingers lift, the touches are cancelled, the page is
    // hidden or the window loses focus (t.checkArg): both keys go up, and no
    // flight turns after it (in this flight or the next, started with a tap:
    // the heading stays over a fall of some ticks).
    async release(b, url, t) {
      const { page, problems, fingers } = await t.open(b, url);
      const right = t.middle((await t.box(await t.control(page, 'Turn right'))).rect);
      const engine = t.middle((await t.box(await t.control(page, 'Engine'))).rect);
      await t.recordKeys(page);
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
      if (t.checkArg === 'lift') { for (const id of [...fingers.down.keys()]) await fingers.end(id); }
      else if (t.checkArg === 'cancel') await fingers.cancel();
      else if (t.checkArg === 'hide') {
        // Another tab in front hides this one; the fingers stay down.
        other = await b.newPage();
        await other.bringToFront();
        await waitFor('the page to be hidden', 5, () => page.evaluate(() => document.hidden));
      } else if (t.checkArg === 'blur') await page.evaluate(() => window.dispatchEvent(new Event('blur')));
      else throw new Error(`no way to let go: ${t.checkArg}`);
      const ups = await waitFor('both keys to go up', 5, () => page.evaluate(() =>
        window.keys.includes('keyup ArrowRight') && window.keys.includes('keyup ArrowUp') && window.keys));
      if (other) { await other.close(); await page.bringToFront(); }
      let first = null, last = null;
      const held = await waitFor('a flight to fall for some ticks with one heading', 20, async () => {
        if (await outcomeShown(page)) { first = null; await nextFlightByTouch(page, fingers); return false; }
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
      console.log(`${t.checkArg}: ${ups.join(', ')}; then a flight's heading stayed over ${(last.cy - first.cy).toFixed(0)} px of fall`);
      if (fingers.down.size) await fingers.cancel();
      t.problemsCheck(problems);
    },
  },
  // A thumb rolled from one turn to the other: the second pressed, the
  // first let go.
  async layout(page, fingers, t) {
    const left = await t.control(page, 'Turn left'), right = await t.control(page, 'Turn right');
    const id = await fingers.start(...t.middle((await t.box(left)).rect));
    await fingers.move(id, ...t.middle((await t.box(right)).rect));
    await waitFor('Turn right pressed by the thumb rolled onto it', 5, async () => (await t.box(right)).pressed && !(await t.box(left)).pressed);
    await fingers.end(id);
    await waitFor('both let go', 5, async () => !(await t.box(right)).pressed && !(await t.box(left)).pressed);
  },
  // The screenshot: the engine held.
  async pose(page, fingers, t) {
    await sleep(1500);
    await fingers.start(...t.middle((await t.box(await t.control(page, 'Engine'))).rect));
    await sleep(300);
  },
};
