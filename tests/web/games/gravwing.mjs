// gravwing's own web checks: the pointer ring on a scaled canvas, the keys
// kept from scrolling the page, each key's thrust, its pacing; and its touch
// play: the stick's thrust with a finger firing.
import { openGame, grab, waitFor, FIRST_FRAME as FIRST_FRAMES } from '../harness.mjs';
import {
  assert, centre, commonChecks, count, moveTo, PACING_MIN_TICKS, pacingTicks, pagePoint, pictureChanges,
  RED, scale, sleep, tickRuns, WHITE
} from '../checks.mjs';

const game = 'gravwing';
// The game's tick, ms: its timer is 33 ms, not 30 a second.
const PERIOD = 33;
// What the game's first picture shows, where (the same facts as the
// window tests: colours in their places).
const FIRST_FRAME = FIRST_FRAMES.gravwing;

// gravwing: what a frame shows of the world, which stays put while the view
// follows the ship: the arena's edges (white lines across the whole
// screen) and the wells (yellow discs, only those wholly on screen and
// clear of the red ring and ship: their bounding boxes, which move with
// the view), and whether the ship is still drawn at the centre (not lost
// to a well). Found in the page.
export async function gravwingView(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    const W = c.width, H = c.height;
    const d = new Uint32Array(c.getContext('2d').getImageData(0, 0, W, H).data.buffer);
    // The tick of the picture shown: each draws a new picture. A picture
    // read while the game wrote it may be torn.
    const { changes: ticks, whole } = AllegroWeb.stats.picture;
    // RGBA bytes read as one little-endian number: 0xAABBGGRR.
    const WHITE = 0xffffffff, YELLOW = 0xff00ffff, RED = 0xff0000ff;
    const cols = [], rows = [];
    for (let x = 0; x < W; x++) {
      let n = 0;
      for (let y = 0; y < H; y += 4) n += d[y * W + x] === WHITE;
      if (n >= H / 4 - 4) cols.push(x);
    }
    for (let y = 0; y < H; y++) {
      let n = 0;
      for (let x = 0; x < W; x += 4) n += d[y * W + x] === WHITE;
      if (n >= W / 4 - 4) rows.push(y);
    }
    let ship = 0;
    for (let y = H / 2 - 4; y <= H / 2 + 4; y++)
      for (let x = W / 2 - 5; x <= W / 2 + 6; x++) ship += d[y * W + x] === RED;
    const seen = new Uint8Array(W * H), stack = new Int32Array(W * H);
    const blobs = [];
    for (let i = 0; i < W * H; i++) {
      if (seen[i] || d[i] !== YELLOW) continue;
      let top = 0, x0 = W, y0 = H, x1 = -1, y1 = -1, n = 0, onRed = false;
      stack[top++] = i; seen[i] = 1;
      while (top) {
        const j = stack[--top], x = j % W, y = (j - x) / W;
        n++;
        if (x < x0) x0 = x; if (x > x1) x1 = x; if (y < y0) y0 = y; if (y > y1) y1 = y;
        for (const k of [x > 0 ? j - 1 : -1, x < W - 1 ? j + 1 : -1, y > 0 ? j - W : -1, y < H - 1 ? j + W : -1]) {
          if (k >= 0 && d[k] === RED) onRed = true;
          if (k >= 0 && !seen[k] && d[k] === YELLOW) { seen[k] = 1; stack[top++] = k; }
        }
      }
      // Cut by the screen's border, or by the pointer ring or the ship drawn
      // over it (the part of a well inside the ring is a disc that stays
      // with the ring): its box does not move with the view.
      if (x0 > 0 && y0 > 0 && x1 < W - 1 && y1 < H - 1 && !onRed && n >= 12) blobs.push([x0, y0, x1, y1]);
    }
    return { ticks, whole, cols, rows, blobs, ship: ship >= 10 };
  });
}
// How far the world moved on screen from view a to view b ([dx, dy], the
// ship's own move the other way), or null when nothing was seen in both:
// an edge seen in both gives its axis exactly; else the wells, each pair of
// boxes of one size voting for the shift between them, the shift with most
// votes (of those no more than `reach` pixels) winning.
export function worldShift(a, b, reach = 150) {
  const votes = [];
  for (const p of a.blobs) for (const q of b.blobs) {
    if (Math.abs((p[2] - p[0]) - (q[2] - q[0])) > 1 || Math.abs((p[3] - p[1]) - (q[3] - q[1])) > 1) continue;
    const dx = (q[0] + q[2] - p[0] - p[2]) / 2, dy = (q[1] + q[3] - p[1] - p[3]) / 2;
    if (Math.hypot(dx, dy) <= reach) votes.push([dx, dy]);
  }
  let best = null, bestVotes = 0;
  for (const v of votes) {
    const n = votes.filter(w => Math.abs(w[0] - v[0]) <= 1.5 && Math.abs(w[1] - v[1]) <= 1.5).length;
    if (n > bestVotes) { best = v; bestVotes = n; }
  }
  const edge = (la, lb) => {
    for (const i of la) for (const j of lb) if (Math.abs(j - i) <= reach) return j - i;
    return null;
  };
  const ex = edge(a.cols, b.cols), ey = edge(a.rows, b.rows);
  if (ex !== null && ey !== null) return [ex, ey];
  if (!best) return null;
  return [ex !== null ? ex : best[0], ey !== null ? ey : best[1]];
}
export const THRUST = 0.2;  // units a tick, each tick the key is held
// What the readings cannot account for: a bounce off the arena's edge, or
// a well near enough that its pull changes faster than the looks follow.
// An edge this close to the ship (the screen's centre) at a look, less
// what the ship moved to the next one, or looks between which the pull of
// the wells in view differs by this much, make a world that is dealt
// again. Units: pixels; units a tick each tick (a quarter of the thrust).
export const WALL_MARGIN = 80, PULL_SWING = THRUST / 4;
// A well's mass per pixel of its drawn radius, and the ship's mass.
export const WELL_MASS_PER_PIXEL = 10, SHIP_MASS = 1;
// The pull on the ship at the screen's centre of the wells wholly on
// screen, and the distance to the nearest edge of the arena.
export function surroundings(v, W = 800, H = 600) {
  let ax = 0, ay = 0;
  for (const [x0, y0, x1, y1] of v.blobs) {
    const dx = (x0 + x1) / 2 - W / 2, dy = (y0 + y1) / 2 - H / 2, d2 = dx * dx + dy * dy;
    if (d2 === 0) continue;
    const f = SHIP_MASS * WELL_MASS_PER_PIXEL * (x1 - x0) / 2 / d2, d = Math.sqrt(d2);
    ax += f * dx / d; ay += f * dy / d;
  }
  const wall = Math.min(Infinity, ...v.cols.map(x => Math.abs(x - W / 2)), ...v.rows.map(y => Math.abs(y - H / 2)));
  return { pull: [ax, ay], wall };
}
// Least squares: the coefficients c of sum c[k] t^k, k < terms, through the
// points [t, v].
export function fit(points, terms) {
  const A = Array.from({ length: terms }, () => new Array(terms + 1).fill(0));
  for (const [t, v] of points)
    for (let i = 0; i < terms; i++) {
      for (let j = 0; j < terms; j++) A[i][j] += t ** (i + j);
      A[i][terms] += v * t ** i;
    }
  for (let i = 0; i < terms; i++) {
    let p = i;
    for (let r = i + 1; r < terms; r++) if (Math.abs(A[r][i]) > Math.abs(A[p][i])) p = r;
    [A[i], A[p]] = [A[p], A[i]];
    for (let r = 0; r < terms; r++) {
      if (r === i) continue;
      const f = A[r][i] / A[i][i];
      for (let k = i; k <= terms; k++) A[r][k] -= f * A[i][k];
    }
  }
  return A.map((row, i) => row[terms] / row[i]);
}

export const mean = values => values.reduce((s, v) => s + v, 0) / values.length;
// The line through the points [t, v] (sorted by t) at t, carried flat
// beyond the first and the last.
export function lineAt(points, t) {
  if (t <= points[0][0]) return points[0][1];
  for (let i = 1; i < points.length; i++)
    if (t <= points[i][0]) {
      const [ta, va] = points[i - 1], [tb, vb] = points[i];
      return tb === ta ? vb : va + (vb - va) * (t - ta) / (tb - ta);
    }
  return points[points.length - 1][1];
}
// Its integral from t1 to t2.
export function integral(points, t1, t2) {
  const at = t => lineAt(points, t);
  const ts = [t1, ...points.map(p => p[0]).filter(t => t > t1 && t < t2), t2];
  let sum = 0;
  for (let i = 1; i < ts.length; i++) sum += (at(ts[i - 1]) + at(ts[i])) / 2 * (ts[i] - ts[i - 1]);
  return sum;
}

// gravwing: how a held input (press() to release()) changed the ship's
// velocity, read from the pictures. The ship's path is read from the world
// moving under it (the edges and wells), against the game's own ticks (its
// pictures, counted by the graphics driver), which a busy machine delays.
// Ticks: looked at before the press; held; from the press to the first look
// that counts as late in the hold. LATE_LOOKS: at least as many.
// Returns { lost: why } for a world the reading cannot use (the ship lost
// in a well, nothing seen, an edge or a changing pull near), or the change
// beyond the wells' pull (pushed.x, pushed.y, units a tick) over `held`
// ticks, with the looks it was read from.
const BEFORE = 15, HELD = 30, SETTLE = 10, LATE_LOOKS = 4;
export async function readThrust(page, press, release) {
  const assert = (ok, message) => { if (!ok) throw new Error(message); };
  // The path: the ship's place from its first look on, in units, by
  // the tick.
  const path = [], around = [];
  let last = await waitFor('a whole picture', 10, async () => { const v = await gravwingView(page); return v.whole && v; }, 20);
  let pos = [0, 0], n0 = last.ticks, lost = null, pressedAt = null;
  path.push([0, 0, 0]);
  around.push(surroundings(last));
  // However busy the machine, 45 ticks come well within this.
  const deadline = Date.now() + 30000;
  const look = async () => {
    assert(Date.now() < deadline, `the game ran only ${last.ticks - n0} ticks in 30 s`);
    const v = await gravwingView(page);
    if (!v.whole || v.ticks === last.ticks) return;
    if (!v.ship) { lost = `the ship was lost in a well at tick ${v.ticks - n0} (look ${path.length})`; return; }
    const d = worldShift(last, v);
    if (!d) { lost = 'nothing seen in two looks running'; return; }
    pos = [pos[0] - d[0], pos[1] - d[1]];
    path.push([v.ticks - n0, pos[0], pos[1]]);
    around.push(surroundings(v));
    last = v;
  };
  if (!last.ship) lost = 'the ship was lost in a well';
  while (!lost && (last.ticks - n0 < BEFORE || path.length < 6)) await look();
  if (!lost) {
    // Held from the tick after the page handed the key to the library,
    // as its event arrived: on a busy machine that may be many ticks after
    // the press.
    await press();
    pressedAt = await page.evaluate(() => AllegroWeb.changes().count) - n0;
    while (!lost && (last.ticks - n0 < pressedAt + HELD ||
                     path.filter(p => p[0] >= pressedAt + SETTLE).length < LATE_LOOKS)) await look();
    await release();
  }
  if (!lost) {
    // Between two looks the ship may have come closer to an edge by as
    // much as it moved.
    let wall = Infinity;
    for (let i = 1; i < path.length; i++) {
      const moved = Math.hypot(path[i][1] - path[i - 1][1], path[i][2] - path[i - 1][2]);
      wall = Math.min(wall, around[i - 1].wall - moved, around[i].wall - moved);
    }
    let swing = 0;
    for (const a of around) for (const b of around)
      swing = Math.max(swing, Math.hypot(a.pull[0] - b.pull[0], a.pull[1] - b.pull[1]));
    if (wall < WALL_MARGIN) lost = `an edge may have come within ${wall.toFixed(0)} pixels of the ship`;
    else if (swing > PULL_SWING) lost = `the wells' pull changed by ${swing.toFixed(3)} on the way`;
  }
  if (lost) return { lost };
  // The ship's velocity and acceleration at the press (a parabola
  // through the looks before it), and its velocity late in the hold
  // (the slope of a line through those looks: the velocity at their
  // mean tick). Without the key the acceleration would have gone on,
  // changed only by the wells in view. The ship's mass grows with each
  // shot that hits it, so the pull before the key is taken as it was
  // seen, not reckoned from the wells.
  const before = path.filter(p => p[0] <= pressedAt), after = path.filter(p => p[0] >= pressedAt + SETTLE);
  const t2 = mean(after.map(p => p[0])), held = t2 - pressedAt;
  const pulls = path.map((p, i) => [p[0], ...around[i].pull]);
  const pushed = {};
  for (const [i, name] of [[1, 'x'], [2, 'y']]) {
    // In tens of ticks, so that the sums stay small.
    const c = fit(before.map(p => [(p[0] - pressedAt) / 10, p[i]]), 3);
    const v1 = c[1] / 10, a1 = 2 * c[2] / 100;
    const v2 = fit(after.map(p => [p[0] / 10, p[i]]), 2)[1] / 10;
    const pull = pulls.map(p => [p[0], p[i]]);
    const pullChange = integral(pull, pressedAt, t2) - lineAt(pull, pressedAt) * held;
    pushed[name] = v2 - v1 - a1 * held - pullChange;
  }
  return { lost: null, pushed, held, path, around, pressedAt, before, after, from: n0 };
}

// gravwing's keys: each pushes the ship one way along one axis (x right,
// y down).
const THRUST_KEYS = { KeyW: ['y', -1], ArrowUp: ['y', -1], KeyS: ['y', 1], ArrowDown: ['y', 1],
                      KeyA: ['x', -1], ArrowLeft: ['x', -1], KeyD: ['x', 1], ArrowRight: ['x', 1] };

export const checks = {
  ...commonChecks(game, FIRST_FRAME),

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
  // PULL_SWING, is dealt again. Read by readThrust, which the touch tests
  // share.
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

  // gravwing runs one tick per pass of its loop, and a tick draws a new
  // picture while anything on screen moves a pixel: its runs of pictures
  // are its ticks, one by one. A world may hold one picture for a second
  // (its pursuers off screen, the ship drifting slower than a pixel).
  pacing(b, url) {
    return pacingTicks(b, url, game, PERIOD, async page => {
      const MIN_TICKS = PACING_MIN_TICKS;
      const runs = [];
      let ticks = 0;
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
        runs.push(...tickRuns(times, PERIOD));
        ticks = times.length - 1;
        const gaps = times.slice(1).map((t, i) => t - times[i]);
        console.log(`gravwing: ${ticks} pictures in ${((times[ticks] - times[0]) / 1000).toFixed(3)} s, ` +
          `${gaps.filter(g => g > 1.5 * PERIOD).length} gaps longer than 1.5 ticks (the longest ` +
          `${Math.max(...gaps).toFixed(0)} ms)`);
      }
      return { runs, ticks };
    });
  },
};

// Touch play (touch.mjs runs it): the stick; a finger on the game fires.
export const touch = {
  checks: {
    // gravwing: the stick pushed one way (or on a diagonal, two) thrusts
    // the ship that way, while a second finger on the game fires towards it
    // (the pointer ring under it, the bullets out of the ship). Read as
    // run.mjs reads the keys' thrust: the velocity change beyond the wells'
    // pull, at least half the thrust's own on each axis pushed, less across.
    async stick(b, url, t) {
      const WAYS = { up: [0, -1], down: [0, 1], left: [-1, 0], right: [1, 0], upleft: [-1, -1], downright: [1, 1] };
      const way = WAYS[t.checkArg];
      assert(way, `no stick way ${t.checkArg}`);
      const MIN_SHARE = 0.5, WORLDS = 50, REACH = 50, FIRE = [760, 560];
      const GREEN = [0, 255, 0];
      for (let world = 1; ; world++) {
        assert(world <= WORLDS, `no world of ${WORLDS} kept the ship and its path in view`);
        const { page, problems, fingers } = await t.open(b, url);
        // The firing finger: the ring moves from the ship to it.
        const fire = await fingers.start(...await pagePoint(page, ...FIRE));
        await waitFor('the ring under the firing finger', 5, async () => {
          const bx = [FIRE[0] - 30, FIRE[1] - 30, FIRE[0] + 30, FIRE[1] + 30];
          const c = centre(await grab(page, bx), RED, bx);
          return c && Math.abs(c[0] - FIRE[0]) <= 2 && Math.abs(c[1] - FIRE[1]) <= 2;
        }, 50);
        const bullets = async () => { const bx = [400, 300, 799, 599]; return count(await grab(page, bx), bx, GREEN); };
        const zone = (await t.box(await t.control(page, 'Thrust'))).rect;
        const thumb = [zone[0] + (zone[2] - zone[0]) / 2, zone[1] + (zone[3] - zone[1]) / 2];
        let stickId = null;
        // The keys the stick holds reach the library as the browser hands
        // the page the move, which a busy machine delays: the hold starts
        // once they have.
        const codes = [way[0] > 0 && 'ArrowRight', way[0] < 0 && 'ArrowLeft', way[1] > 0 && 'ArrowDown', way[1] < 0 && 'ArrowUp'].filter(Boolean);
        await t.recordKeys(page);
        const r = await readThrust(page, async () => {
          stickId = await fingers.start(...thumb);
          const n = Math.hypot(...way);
          await fingers.move(stickId, thumb[0] + way[0] / n * REACH, thumb[1] + way[1] / n * REACH);
          await waitFor(`the stick to hold ${codes.join(' and ')}`, 5, () => page.evaluate(wanted =>
            wanted.every(c => window.keys.includes('keydown ' + c)), codes), 5);
        }, () => fingers.end(stickId));
        const keysSeen = r.lost ? [] : await page.evaluate(() => window.keysByPicture);
        // Bullets towards the firing finger, still down: looked for after the
        // reading, so that the ship's path is read as soon as the page shows.
        const fired = r.lost ? 0 : await waitFor('bullets towards the firing finger', 5, async () => { const n = await bullets(); return n >= 5 && n; }, 50).catch(() => 0);
        await fingers.end(fire);
        t.problemsCheck(problems);
        await page.close();
        if (r.lost) { console.log(`${r.lost} (world ${world}), dealt again`); await sleep(1100); continue; }
        if (!fired) { console.log(`no bullets seen (world ${world}), dealt again`); continue; }
        const thrust = THRUST * r.held;
        console.log(`stick ${t.checkArg} with a finger firing (${fired} bullet pixels): ${r.path.length} looks; the ship's velocity ` +
          `changed by ${r.pushed.x.toFixed(2)}, ${r.pushed.y.toFixed(2)} units a tick beyond the wells' pull ` +
          `(the thrust's own: ${(way[0] * thrust).toFixed(2)}, ${(way[1] * thrust).toFixed(2)})`);
        // A reading that fails tells the stick's keys against the hold.
        const hold = `(held from picture ${r.from + r.pressedAt}, read to ${r.from + r.path[r.path.length - 1][0]}; ` +
          `the keys: ${keysSeen.join(', ')})`;
        for (const [i, axis] of [[0, 'x'], [1, 'y']]) {
          if (way[i]) assert(way[i] * r.pushed[axis] >= MIN_SHARE * thrust, `the stick did not push the ship ${t.checkArg} along ${axis} ${hold}`);
          else assert(Math.abs(r.pushed[axis]) < MIN_SHARE * thrust, `the stick pushed the ship along ${axis} ${hold}`);
        }
        return;
      }
    },
  },
  // The screenshot: the stick pushed up and right, a finger firing.
  async pose(page, fingers, t) {
    await sleep(300);
    const zone = (await t.box(await t.control(page, 'Thrust'))).rect;
    const at = [zone[0] + 110, zone[3] - 110];
    await fingers.start(...at); await fingers.move(1, at[0] + 30, at[1] - 30);
    await fingers.start(...await pagePoint(page, 650, 200));
    await sleep(400);
  },
};
