// What the web tests share: the built folder served by a plain static
// server on 127.0.0.1 (a free port, no special headers), and a real browser
// (Debian's Chromium, headless, with a fresh profile) opening a game's page.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

export const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
  '--no-first-run', '--disable-background-networking', '--disable-component-update',
  '--disable-sync'];

// Waits for predicate() to be true, polling; fails with `what` after
// `seconds`. A look that never answers (a page evaluation caught by a
// navigation) counts as not yet after a few seconds, so that the deadline
// still holds.
const LOOK_MS = 5000;
export async function waitFor(what, seconds, predicate, pollMs = 20) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    let timer;
    const value = await Promise.race([predicate(), new Promise(resolve => { timer = setTimeout(() => resolve(false), LOOK_MS); })])
      .finally(() => clearTimeout(timer));
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out after ${seconds} s waiting for ${what}`);
    await new Promise(r => setTimeout(r, pollMs));
  }
}

// python3 -m http.server on port 0 prints the port it took.
export async function serve(dir) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
    '--directory', dir], { stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '';
  server.stdout.on('data', d => { said += d; });
  server.stderr.on('data', () => {});
  const port = await waitFor('the server to print its port', 60, () => {
    const m = /port (\d+)/.exec(said);
    return m && Number(m[1]);
  });
  return { url: `http://127.0.0.1:${port}/`, stop: () => server.kill('SIGTERM'), process: server };
}

export async function launch(browser = 'chromium') {
  const profile = mkdtempSync(join(tmpdir(), 'arcade-web-'));
  let b;
  if (browser === 'firefox') {
    b = await puppeteer.launch({ browser: 'firefox', executablePath: '/usr/bin/firefox-esr',
      headless: true, userDataDir: profile, protocol: 'webDriverBiDi' });
  } else {
    b = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
      args: [...CHROMIUM_ARGS, `--user-data-dir=${profile}`] });
  }
  return { browser: b, close: async () => { await b.close(); rmSync(profile, { recursive: true, force: true }); } };
}

// Opens a game's page and waits for the game's first picture. Console
// errors and page errors are kept in `problems`.
// `prepare(page)`, when given, sets the page up (a device's emulation) in
// place of the viewport.
export async function openGame(browser, url, game, width = 1200, height = 900, prepare = null) {
  const page = await browser.newPage();
  if (prepare) await prepare(page);
  else await page.setViewport({ width, height });
  const problems = [];
  page.on('console', m => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', e => problems.push(String(e)));
  const opened = Date.now();
  await page.goto(url + game + '.html');
  // The first visit reloads the page once (the service worker taking it
  // over): an evaluation cut short by that counts as not yet.
  await waitFor(`${game}'s first frame`, 60, () =>
    page.evaluate(() => window.crossOriginIsolated && typeof AllegroWeb !== 'undefined' &&
      AllegroWeb.stats.firstFrame >= 0).catch(() => false), 20);
  return { page, problems, openedAt: opened };
}

// The canvas's pixels in the game's own coordinates, of the whole screen or
// of the box [x0, y0, x1, y1]: {w, h, at(x, y) -> [r, g, b]}, x and y in
// the screen's coordinates. Small boxes keep the page's thread free for the
// game's frames.
export async function grab(page, box = null) {
  const { x0, y0, w, h, W, H, data } = await page.evaluate(box => {
    const c = document.getElementById('screen');
    const [x0, y0, x1, y1] = box || [0, 0, c.width - 1, c.height - 1];
    const d = c.getContext('2d').getImageData(x0, y0, x1 - x0 + 1, y1 - y0 + 1).data;
    let text = '';
    for (let i = 0; i < d.length; i += 4) text += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return { x0, y0, w: x1 - x0 + 1, h: y1 - y0 + 1, W: c.width, H: c.height, data: btoa(text) };
  }, box);
  const bytes = Buffer.from(data, 'base64');
  return {
    w: W, h: H,
    at: (x, y) => {
      const i = ((y - y0) * w + (x - x0)) * 3;
      return x < x0 || y < y0 || x >= x0 + w || y >= y0 + h ? [0, 0, 0] : [bytes[i], bytes[i + 1], bytes[i + 2]];
    },
  };
}

// Touch screens as Chromium emulates them: the viewport in CSS pixels, the
// device's pixel ratio, and its safe area (a notch, the home indicator).
export const DEVICES = {
  phone: { width: 844, height: 390, scale: 3, orientation: 'landscapePrimary', angle: 90,
           safe: { top: 0, right: 47, bottom: 21, left: 47 } },
  portrait: { width: 390, height: 844, scale: 3, orientation: 'portraitPrimary', angle: 0,
              safe: { top: 47, right: 0, bottom: 34, left: 0 } },
  tablet: { width: 1180, height: 820, scale: 2, orientation: 'landscapePrimary', angle: 90,
            safe: { top: 24, right: 0, bottom: 20, left: 0 } },
};

// A page that shows as on the device: mobile, touch on, its safe area.
// Returns the DevTools session the fingers are sent through.
export async function emulate(page, device) {
  const d = DEVICES[device];
  const session = await page.createCDPSession();
  await session.send('Emulation.setDeviceMetricsOverride', { width: d.width, height: d.height,
    deviceScaleFactor: d.scale, mobile: true, screenOrientation: { type: d.orientation, angle: d.angle } });
  await session.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  const s = d.safe;
  await session.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: s.top, topMax: s.top,
    right: s.right, rightMax: s.right, bottom: s.bottom, bottomMax: s.bottom, left: s.left, leftMax: s.left } });
  return session;
}

// Fingers on the screen, sent as real multi-touch through the DevTools
// protocol: every event lists every finger down (CSS pixels).
export class Fingers {
  constructor(session) { this.session = session; this.down = new Map(); this.next = 1; }
  points() { return [...this.down].map(([id, [x, y]]) => ({ id, x, y, radiusX: 4, radiusY: 4, force: 1 })); }
  async start(x, y) {
    const id = this.next++;
    this.down.set(id, [x, y]);
    await this.session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: this.points() });
    return id;
  }
  async move(id, x, y) {
    this.down.set(id, [x, y]);
    await this.session.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: this.points() });
  }
  // Lifts one finger: the others stay listed (a touchEnd lists none).
  async end(id) {
    this.down.delete(id);
    if (this.down.size) await this.session.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: this.points() });
    else await this.session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }
  // The system takes every touch away.
  async cancel() {
    this.down.clear();
    await this.session.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
  }
  async tap(x, y) { const id = await this.start(x, y); await this.end(id); }
}

// gravwing: what a frame shows of the world, which stays put while the view
// follows the ship: the arena's edges (white lines across the whole
// screen) and the wells (yellow discs, only those wholly on screen: their
// bounding boxes, which move with the view), and whether the ship is still
// drawn at the centre (not lost to a well). Found in the page.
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
      let top = 0, x0 = W, y0 = H, x1 = -1, y1 = -1, n = 0;
      stack[top++] = i; seen[i] = 1;
      while (top) {
        const j = stack[--top], x = j % W, y = (j - x) / W;
        n++;
        if (x < x0) x0 = x; if (x > x1) x1 = x; if (y < y0) y0 = y; if (y > y1) y1 = y;
        for (const k of [x > 0 ? j - 1 : -1, x < W - 1 ? j + 1 : -1, y > 0 ? j - W : -1, y < H - 1 ? j + W : -1])
          if (k >= 0 && !seen[k] && d[k] === YELLOW) { seen[k] = 1; stack[top++] = k; }
      }
      // Cut by the screen's border: its box does not move with the view.
      if (x0 > 0 && y0 > 0 && x1 < W - 1 && y1 < H - 1 && n >= 12) blobs.push([x0, y0, x1, y1]);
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
    // Held from the tick after the library's input thread read it: on a
    // busy machine that may be many ticks after the press.
    await press();
    await waitFor('the library to read the key', 10, () => page.evaluate(() => AllegroWeb.pending() === 0), 5);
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
  return { lost: null, pushed, held, path, around, pressedAt, before, after };
}
