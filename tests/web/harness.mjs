// What the web tests share: the built folder served by a plain static
// server on 127.0.0.1 (a free port, no special headers; python's own, or
// ./play web's), and a real browser (Debian's Chromium, headless, with a
// fresh profile) opening a game's page.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const PLAY_WEB_SERVER = fileURLToPath(new URL('../../packaging/web/serve.py', import.meta.url));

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

// python3 -m http.server on port 0 prints the port it took; so does
// packaging/web/serve.py, ./play web's server (`playWeb`).
export async function serve(dir, { playWeb = false } = {}) {
  const args = playWeb ? ['-u', PLAY_WEB_SERVER, dir]
    : ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir];
  const server = spawn('python3', args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '';
  server.stdout.on('data', d => { said += d; });
  server.stderr.on('data', () => {});
  const port = await waitFor('the server to print its port', 60, () => {
    const m = /port (\d+)/.exec(said);
    return m && Number(m[1]);
  });
  return { url: `http://127.0.0.1:${port}/`, stop: () => server.kill('SIGTERM'), process: server };
}

// A browser with a fresh profile; `args`: Chromium's further arguments.
export async function launch(browser = 'chromium', args = []) {
  const profile = mkdtempSync(join(tmpdir(), 'arcade-web-'));
  let b;
  if (browser === 'firefox') {
    b = await puppeteer.launch({ browser: 'firefox', executablePath: '/usr/bin/firefox-esr',
      headless: true, userDataDir: profile, protocol: 'webDriverBiDi' });
  } else {
    b = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
      args: [...CHROMIUM_ARGS, ...args, `--user-data-dir=${profile}`] });
  }
  return { browser: b, close: async () => { await b.close(); rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }); } };
}

// One test: serves the site (serve's options), starts the browser, runs
// check(browser, url, server) and exits, 0 with "ok: WHAT" or 1 with
// "FAILED: WHAT: reason". The server stops even when the browser fails to
// close.
export async function runOne(site, browserName, what, check, serving = {}) {
  const server = await serve(site, serving);
  let status = 0, b = null;
  try {
    b = await launch(browserName);
    await check(b.browser, server.url, server);
    console.log(`ok: ${what}`);
  } catch (e) {
    console.error(`FAILED: ${what}: ${e.message}`);
    status = 1;
  } finally {
    try { if (b) await b.close(); } finally { server.stop(); }
  }
  process.exit(status);
}

// Opens a game's page and waits for the game's first picture. Console
// errors and page errors are kept in `problems`.
// `prepare(page)`, when given, sets the page up (a device's emulation) in
// place of the viewport.
// With `keep` false it returns at the first frame, not waiting for the
// service worker: what the first picture shows is read before the game
// moves on (a busy machine may take a second over the worker's set-up,
// and softland's lander falls from the top in less).
export async function openGame(browser, url, game, width = 1200, height = 900, prepare = null,
                               { keep = true } = {}) {
  const page = await browser.newPage();
  if (prepare) await prepare(page);
  else await page.setViewport({ width, height });
  const problems = [];
  page.on('console', m => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', e => problems.push(String(e)));
  const opened = Date.now();
  await page.goto(url + game + '.html');
  await firstFrame(page, game);
  if (keep) await workerKeeps(page);
  return { page, problems, openedAt: opened };
}

// Where the browser has service workers, waits for the page's to be active:
// it has then kept the files, as a player's first visit does before the
// game is played offline.
export async function workerKeeps(page) {
  await waitFor('the service worker to keep the files', 30, () => page.evaluate(() =>
    !('serviceWorker' in navigator && window.isSecureContext) ||
    navigator.serviceWorker.getRegistration().then(r => Boolean(r && r.active))).catch(() => false), 50);
}

// Waits for the first picture of the game on `page` (a page or a frame).
// An evaluation cut short by a navigation counts as not yet.
export async function firstFrame(page, what) {
  await waitFor(`${what}: the game's first frame`, 60, () =>
    page.evaluate(() => typeof AllegroWeb !== 'undefined' && AllegroWeb.stats.firstFrame >= 0)
      .catch(() => false), 20);
}

// The game on `page` (a page or a frame) plays: its first picture shows,
// then PLAY_PICTURES new pictures within PLAY_SECONDS (every game draws
// new ones untouched: a clock, pursuers, a falling lander). With
// `newDocument`, only a document loaded since the last such look counts
// (a reload, not the page it replaced): each look marks the document it
// saw (the tests' probe, window.testSeenByPlays).
export const PLAY_PICTURES = 3, PLAY_SECONDS = 20;
export async function plays(page, what, { newDocument = false } = {}) {
  await waitFor(`${what}: the game's first frame${newDocument ? ' in a new document' : ''}`, 60, () =>
    page.evaluate(fresh => (!fresh || !window.testSeenByPlays) && typeof AllegroWeb !== 'undefined' &&
      AllegroWeb.stats.firstFrame >= 0, newDocument).catch(() => false), 20);
  const from = await page.evaluate(() => { window.testSeenByPlays = true; return AllegroWeb.stats.frames; });
  await waitFor(`${what}: ${PLAY_PICTURES} new pictures after the first`, PLAY_SECONDS, () =>
    page.evaluate(n => window.testSeenByPlays && AllegroWeb.stats.frames >= n, from + PLAY_PICTURES)
      .catch(() => false), 50);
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

// Pixels of `colour` inside the box [x0, y0, x1, y1] of the game's screen.
export function count(img, [x0, y0, x1, y1], colour) {
  let n = 0;
  for (let y = y0; y <= y1; y++)
    for (let x = x0; x <= x1; x++) if (img.at(x, y).join() === colour.join()) n++;
  return n;
}
// Middle of the pixels of `colour` in the whole screen, or null.
export function centre(img, colour, box = [0, 0, img.w - 1, img.h - 1]) {
  let sx = 0, sy = 0, n = 0;
  for (let y = box[1]; y <= box[3]; y++)
    for (let x = box[0]; x <= box[2]; x++)
      if (img.at(x, y).join() === colour.join()) { sx += x; sy += y; n++; }
  return n ? [sx / n, sy / n] : null;
}

export const RED = [255, 0, 0], WHITE = [255, 255, 255], YELLOW = [255, 255, 0];
// What each game's first picture shows, where (the same facts as the
// window tests: colours in their places).
export const FIRST_FRAME = {
  planetshot: [['the clock in the top left', [6, 6, 67, 12], [0, 200, 0]],
               ['the gun in the middle', [385, 285, 415, 315], YELLOW]],
  orbitchase: [['the score box in the top left', [0, 0, 54, 22], [114, 255, 196]]],
  gravwing: [['the ship in the middle', [390, 290, 410, 310], RED],
             ['the arena\'s left edge', [0, 0, 10, 599], WHITE]],
  softland: [['the walls and ground', [0, 0, 639, 479], WHITE],
             ['the lander at the top', [280, 0, 360, 120], WHITE]],
};

// The point of the page where a screen pixel is shown, however scaled.
export async function pagePoint(page, x, y) {
  return page.evaluate((x, y) => {
    const c = document.getElementById('screen');
    const r = c.getBoundingClientRect();
    return [r.left + (x + 0.5) * r.width / c.width, r.top + (y + 0.5) * r.height / c.height];
  }, x, y);
}

// A PNG screenshot (8-bit RGB or RGBA, not interlaced, as the browsers
// write them) as {w, h, at(x, y) -> [r, g, b]}.
export function readPng(png) {
  const PAETH = 4, SIGNATURE = 8;
  let w = 0, h = 0, channels = 0;
  const data = [];
  for (let at = SIGNATURE; at < png.length;) {
    const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
    const chunk = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      w = chunk.readUInt32BE(0); h = chunk.readUInt32BE(4);
      const [depth, colour, , , interlace] = chunk.subarray(8);
      if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace) throw new Error(`a PNG not read here (${depth}, ${colour}, ${interlace})`);
      channels = colour === 6 ? 4 : 3;
    } else if (type === 'IDAT') data.push(chunk);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data)), stride = w * channels;
  const pixels = Buffer.alloc(h * stride);
  for (let y = 0; y < h; y++) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; i++) {
      const x = raw[y * (stride + 1) + 1 + i];
      const a = i >= channels ? pixels[y * stride + i - channels] : 0;
      const b = y ? pixels[(y - 1) * stride + i] : 0;
      const c = y && i >= channels ? pixels[(y - 1) * stride + i - channels] : 0;
      let v = [x, x + a, x + b, x + ((a + b) >> 1)][filter];
      if (filter === PAETH) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v = x + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
      }
      pixels[y * stride + i] = v & 0xff;
    }
  }
  return { w, h, at: (x, y) => { const i = y * stride + x * channels; return [pixels[i], pixels[i + 1], pixels[i + 2]]; } };
}

// The page's note (#note) as the player sees it: its text once it is
// shown, and, on a screenshot of the composited page (`shot`: the PNG of
// the viewport, at `ratio` pixels per CSS pixel), whether its box is drawn
// with text in it: light pixels (the text) on a dark ground inside the box.
export async function noteText(page) {
  return page.evaluate(() => {
    const note = document.getElementById('note');
    return !note.hidden && note.textContent;
  });
}
export async function noteOnScreen(page, shot) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('note').getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height, ratio: window.devicePixelRatio };
  });
  const img = readPng(shot);
  const LIGHT = 150, DARK = 80;
  let light = 0, dark = 0, all = 0;
  for (let y = Math.ceil(box.y * box.ratio); y < Math.min(img.h, (box.y + box.h) * box.ratio); y++)
    for (let x = Math.ceil(box.x * box.ratio); x < Math.min(img.w, (box.x + box.w) * box.ratio); x++) {
      const v = Math.max(...img.at(x, y));
      all++;
      if (v >= LIGHT) light++; else if (v <= DARK) dark++;
    }
  // Text covers a small share of its box, the ground most of the rest.
  return { box, light, dark, all, seen: all > 0 && light >= all * 0.02 && dark >= all * 0.5 };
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
