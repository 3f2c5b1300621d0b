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
export async function openGame(browser, url, game, width = 1200, height = 900) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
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
