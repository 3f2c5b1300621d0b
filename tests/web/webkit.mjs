// The games' pages in WebKit, standing in for Safari (every browser on an
// iPhone or iPad is WebKit): WebKitGTK's MiniBrowser driven by Debian's
// WebKitWebDriver over the W3C WebDriver protocol (node's own fetch), on an
// Xvfb of its own (the browser has no headless mode), as it comes: no
// option in its environment (its Linux build has no SharedArrayBuffer, which
// the game does without).
//   node webkit.mjs SITE_DIR GAME CHECK
//   first_frame       the game's first picture, its colours in their places
//   escape            Esc ends it, its last frame stays with "Play again",
//                     which starts a new game
//   pointer_scaled    gravwing's ring under the pointer on a canvas shown
//                     larger and smaller than the screen
//   reload            the browser's own reload (WebDriver's refresh) right
//                     after the first visit plays the game again
//   hidden            the window minimised (which hides the page) for 5 s:
//                     the game stands still, as hidden.mjs checks it
//   pad               the game played with a scripted pad (pads.mjs's play,
//                     but gravwing's thrust, which needs a look a tick),
//                     the pad installed just after the page loads
// Everything started here (Xvfb, the driver, the browser, the server) is
// ended, also on failure. Exits 0 when the check holds, 1 when not.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { serve, waitFor, grab, centre, pagePoint, plays, FIRST_FRAME, RED } from './harness.mjs';
import { hiddenSpans, standsStill, STOP_MS } from './hidden.mjs';
import { PLAY } from './pads.mjs';

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const DRIVER = '/usr/bin/WebKitWebDriver';
// The X screen: room for the largest window a check asks for.
const SCREEN = '2000x1600x24';
// The driver's keys (W3C WebDriver): Esc.
const ESCAPE = '\uE00C';

function assert(ok, message) { if (!ok) throw new Error(message); }

// How a failure tells the driver's last commands: how many, and how much of
// each script run in the page.
const COMMANDS_TOLD = 12;
const SCRIPT_START = 'return (';
const SCRIPT_SHOWN = 60;
// The last lines the driver and the browser wrote, told with them.
const LINES_TOLD = 10;
const said = log => {
  const lines = log.trimEnd().split('\n').slice(-LINES_TOLD);
  return lines[0] ? `What the driver and browser wrote last:\n${lines.map(l => `  ${l}`).join('\n')}` : 'The driver and browser wrote nothing.';
};
// The browser's web processes under `root` (pids), from /proc: a web
// process that crashes is gone, and WebKit puts a blank page in its place,
// which the driver's answers ("no such element", "Could not parse script
// result") do not say.
const WEB_PROCESS = 'WebKitWebProces';  // /proc's name, cut to 15 characters
function webProcesses(root) {
  const children = new Map(), names = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const m = /^(\d+) \((.*)\) \S+ (\d+)/.exec(readFileSync(`/proc/${entry}/stat`, 'utf8'));
      if (!m) continue;
      names.set(m[1], m[2]);
      children.set(m[3], [...(children.get(m[3]) || []), m[1]]);
    } catch { /* ended meanwhile */ }
  }
  const found = [], todo = [String(root)];
  while (todo.length) {
    const pid = todo.pop();
    if (names.get(pid) === WEB_PROCESS) found.push(pid);
    todo.push(...(children.get(pid) || []));
  }
  return found;
}
// How long a failure waits for the page's web process to be seen gone.
const CRASH_SETTLE_MS = 3000;
// A command the driver has not answered by then fails the check, which
// then tells the commands before it (ctest ends a check at 180 s).
const COMMAND_DEADLINE_S = 120;

// An Xvfb on a free display, which it names on the pipe given as -displayfd.
async function startX() {
  const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', SCREEN, '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let said = '', errors = '';
  x.stdio[3].on('data', d => { said += d; });
  x.stderr.on('data', d => { errors += d; });
  const display = await waitFor('Xvfb to name its display', 30, () => {
    if (x.exitCode !== null) throw new Error(`Xvfb ended: ${errors}`);
    const m = /^(\d+)\n/.exec(said);
    return m && ':' + m[1];
  }, 50);
  return { display, process: x };
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

// A WebDriver session of MiniBrowser on a display, the driver's base URL
// and the session's; commands return their `value` or throw the driver's
// error.
export async function launchWebKit() {
  const started = [];
  let log = '';
  const end = async () => {
    for (const p of started.reverse()) if (p.exitCode === null && p.signalCode === null) p.kill('SIGTERM');
  };
  try {
    const x = await startX();
    started.push(x.process);
    const port = await freePort();
    const env = { ...process.env, DISPLAY: x.display };
    delete env.JSC_useSharedArrayBuffer;
    const driver = spawn(DRIVER, [`--port=${port}`, '--host=127.0.0.1'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    started.push(driver);
    driver.stdout.on('data', d => { log += d; });
    driver.stderr.on('data', d => { log += d; });
    const base = `http://127.0.0.1:${port}`;
    const opened = Date.now();
    async function command(method, path, body) {
      const sent = { at: Date.now(), what: `${method} ${path.replace(/^\/session\/[^/]+/, '')}`,
        script: body && body.script ? body.script.slice(SCRIPT_START.length, SCRIPT_START.length + SCRIPT_SHOWN) : '',
        answer: 'no answer yet' };
      sentLast.push(sent);
      if (sentLast.length > COMMANDS_TOLD) sentLast.shift();
      const r = await fetch(base + path, {
        method, headers: { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: AbortSignal.timeout(COMMAND_DEADLINE_S * 1000),
      }).catch(e => {
        sent.answer = `${e.name === 'TimeoutError' ? 'no answer' : e.message} after ${Date.now() - sent.at} ms`;
        throw new Error(`WebDriver ${method} ${path}: ${sent.answer}`);
      });
      const reply = await r.json();
      sent.answer = `${r.ok ? 'ok' : reply.value && reply.value.error} after ${Date.now() - sent.at} ms`;
      if (!r.ok) throw new Error(`WebDriver ${method} ${path}: ${reply.value && reply.value.error}: ${reply.value && reply.value.message}`);
      return reply.value;
    }
    const sentLast = [];
    let loadedWith = [];
    // A crashing process may take a while to go (writing its core).
    const crashed = async () => {
      for (const end = Date.now() + CRASH_SETTLE_MS; ; await new Promise(r => setTimeout(r, 100))) {
        const gone = loadedWith.filter(pid => !webProcesses(driver.pid).includes(pid));
        if (gone.length) return `WebKit's web process ${gone.join(', ')}, which held the page, has ended: a crash of the browser's own.\n`;
        if (Date.now() > end) return '';
      }
    };
    await waitFor('the driver to be ready', 30, async () => {
      if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended: ${log}`);
      return command('GET', '/status').then(v => v.ready, () => false);
    }, 100);
    const created = await command('POST', '/session', {
      capabilities: { alwaysMatch: { browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } },
    });
    const session = `/session/${created.sessionId}`;
    const s = (method, path, body) => command(method, session + path, body);
    const page = {
      // As puppeteer's page.evaluate: a function run in the page with its
      // arguments; a promise it returns is awaited by the driver.
      evaluate: (fn, ...args) => s('POST', '/execute/sync', { script: `${SCRIPT_START}${fn}).apply(null, arguments);`, args }),
      // The web processes are noted once the page has loaded.
      goto: url => s('POST', '/url', { url }).then(v => { loadedWith = webProcesses(driver.pid); return v; }),
      reload: () => s('POST', '/refresh', {}),
      // Setting the window's size also restores it when minimised.
      size: (width, height) => s('POST', '/window/rect', { width, height }),
      minimize: () => s('POST', '/window/minimize', {}),
      screenshot: async () => Buffer.from(await s('GET', '/screenshot'), 'base64'),
      pointer: actions => s('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse',
        parameters: { pointerType: 'mouse' }, actions }] }),
      keyDown: value => s('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard',
        actions: [{ type: 'keyDown', value }] }] }),
      keyUp: value => s('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard',
        actions: [{ type: 'keyUp', value }] }] }),
      async click(selector) {
        const e = await s('POST', '/element', { using: 'css selector', value: selector });
        await s('POST', `/element/${Object.values(e)[0]}/click`, {});
      },
    };
    return {
      page,
      // The driver's last commands, as ms after the session was asked for:
      // which one failed or never answered, and what came before.
      told: async () => `${await crashed()}${said(log)}\nThe driver's last commands:\n` + sentLast.map(c => `  ${c.at - opened} ms: ${c.what}${c.script ? ` (${c.script.replace(/\s+/g, ' ')})` : ''}: ${c.answer}`).join('\n'),
      close: async () => {
        await s('DELETE', '').catch(() => {});
        await end();
      },
    };
  } catch (e) {
    await end();
    throw new Error(`${e.message}\n${said(log)}`);
  }
}

// The page's errors, kept from the start (WebDriver gives no console).
const KEEP_ERRORS = () => {
  if (!window.pageErrors) {
    window.pageErrors = [];
    window.addEventListener('error', e => window.pageErrors.push(String(e.message)));
  }
  return true;
};

// Opens a game's page in a window of `width` by `height` and waits for its
// first picture.
async function openGame(page, url, game, width = 1200, height = 900) {
  await page.size(width, height);
  await page.goto(url + game + '.html');
  // What the page last said, or why it could not be asked: told with a
  // wait that runs out, since a page that never draws and a driver that
  // stopped answering otherwise read the same.
  let last = 'never asked';
  await waitFor(`${game}'s first frame`, 60, () => page.evaluate(() => ({
    state: document.readyState,
    library: typeof AllegroWeb !== 'undefined',
    first: typeof AllegroWeb !== 'undefined' && AllegroWeb.stats.firstFrame >= 0,
    // A page taken as hidden keeps the game's clock, and so its first
    // frame, still.
    hidden: document.hidden,
    now: Math.round(performance.now()),
    clock: typeof AllegroWeb !== 'undefined' ? Math.round(AllegroWeb.clock()) : null,
  })).then(r => { last = JSON.stringify(r); return r.first; },
    e => { last = `no answer: ${e.message}`; return false; }), 50)
    .catch(e => { throw new Error(`${e.message} (the page last: ${last})`); });
  await page.evaluate(KEEP_ERRORS);
  return page.evaluate(() => performance.getEntriesByName('game-first-frame')[0].startTime);
}

async function moveTo(page, x, y) {
  const [px, py] = await pagePoint(page, x, y);
  await page.pointer([{ type: 'pointerMove', x: Math.round(px), y: Math.round(py), origin: 'viewport', duration: 0 }]);
}

async function noErrors(page) {
  const errors = await page.evaluate(() => window.pageErrors || []);
  assert(errors.length === 0, 'page errors: ' + errors.join('; '));
}

const checks = {
  async first_frame(page, url, game) {
    await page.size(1200, 900);
    await page.goto(url + game + '.html');
    // Read in the page from the first frame shown on (a look through the
    // driver takes long on a busy machine, and the game moves on
    // meanwhile), until a picture shows all it should or SETTLE_MS passed.
    const SETTLE_MS = 2000;
    const first = await waitFor(`${game}'s first frame`, 60, () => page.evaluate((facts, settle) => new Promise(resolve => {
      let since = -1;
      const look = () => {
        if (typeof AllegroWeb === 'undefined') return resolve(null);
        if (AllegroWeb.stats.firstFrame < 0) return requestAnimationFrame(look);
        if (since < 0) since = performance.now();
        const context = document.getElementById('screen').getContext('2d');
        const missing = facts.filter(([, [x0, y0, x1, y1], [r, g, b]]) => {
          const d = context.getImageData(x0, y0, x1 - x0 + 1, y1 - y0 + 1).data;
          for (let i = 0; i < d.length; i += 4) if (d[i] === r && d[i + 1] === g && d[i + 2] === b) return false;
          return true;
        }).map(([what]) => what);
        if (missing.length && performance.now() - since < settle) return requestAnimationFrame(look);
        resolve({ missing, ms: performance.getEntriesByName('game-first-frame')[0].startTime,
                  after: performance.now() - since });
      };
      look();
    }), FIRST_FRAME[game], SETTLE_MS).catch(() => null), 50);
    console.log(`first frame ${first.ms.toFixed(0)} ms after the page was opened; all seen ${first.after.toFixed(0)} ms later`);
    assert(first.missing.length === 0, `no ${first.missing.join(', no ')}`);
    await page.evaluate(KEEP_ERRORS);
    await noErrors(page);
  },

  async escape(page, url, game) {
    await openGame(page, url, game);
    await moveTo(page, 20, 20);
    await page.pointer([{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
    // Held until the game ends: a game may read the key's state once a tick.
    await page.keyDown(ESCAPE);
    await waitFor('the end', 10, () => page.evaluate(() => AllegroWeb.stats.ended));
    await page.keyUp(ESCAPE);
    const again = await page.evaluate(() => { const b = document.getElementById('again'); return !b.hidden && b.textContent; });
    assert(again === 'Play again', 'no "Play again" button');
    const img = await grab(page);
    let lit = 0;
    for (let y = 0; y < img.h; y += 4) for (let x = 0; x < img.w; x += 4) if (img.at(x, y).some(v => v)) lit++;
    assert(lit > 0, 'the last frame is not shown');
    await noErrors(page);
    await page.click('#again');
    await waitFor('a new game', 30, () => page.evaluate(() =>
      typeof AllegroWeb !== 'undefined' && !AllegroWeb.stats.ended && AllegroWeb.stats.firstFrame >= 0).catch(() => false), 50);
  },

  async pointer_scaled(page, url, game) {
    for (const [w, h] of [[1700, 1400], [500, 420]]) {
      await openGame(page, url, game, w, h);
      const s = await page.evaluate(() => {
        const c = document.getElementById('screen');
        return c.getBoundingClientRect().width / c.width;
      });
      assert(Math.abs(s - 1) > 0.2, `the canvas is not scaled (${s})`);
      for (const [x, y] of [[200, 150], [600, 450]]) {
        await moveTo(page, x, y);
        // A pointer placed on whole page pixels: within one screen pixel
        // of the point asked for, plus the ring's own rounding.
        const slack = 2 + 1 / s;
        await waitFor(`the ring at ${x},${y} (scale ${s.toFixed(2)})`, 5, async () => {
          const box = [x - 30, y - 30, x + 30, y + 30];
          const c = centre(await grab(page, box), RED, box);
          return c && Math.abs(c[0] - x) <= slack && Math.abs(c[1] - y) <= slack;
        }, 50).catch(async e => {
          throw new Error(`${e.message}; red pixels around ${centre(await grab(page), RED)}`);
        });
      }
      await noErrors(page);
    }
  },

  async hidden(page, url, game) {
    const [width, height] = [1200, 900];
    await openGame(page, url, game, width, height);
    const result = await standsStill(page, game, async () => {
      await page.minimize();
      await waitFor('the page to be hidden', 5, () => page.evaluate(() => document.hidden));
      await new Promise(r => setTimeout(r, STOP_MS));
      await page.size(width, height);
      await waitFor('the page to be shown', 5, () => page.evaluate(() => !document.hidden));
    }, life => hiddenSpans(life));
    console.log(`${game} hidden: ${JSON.stringify(result)}`);
    await noErrors(page);
  },

  async pad(page, url, game) {
    assert(PLAY[game], `no pad play for ${game}`);
    // Every game in a window over the X pointer, which gives it the focus
    // (no window manager here: the focus follows the pointer), as a
    // player's window has it; the pads give nothing to a page without it.
    await PLAY[game](async g => {
      await openGame(page, url, g, 1200, 900);
      await waitFor('the page to have the focus', 5, () => page.evaluate(() => document.hasFocus()));
      // One window: the next game opens in it.
      return { page: { ...page, close: async () => {} }, clean: () => noErrors(page) };
    }, { thrust: false });
  },

  async reload(page, url, game) {
    await openGame(page, url, game);
    await plays(page, 'the first visit');
    await page.reload();
    await plays(page, 'the browser\'s reload right after the first visit', { newDocument: true });
    const type = await page.evaluate(() => performance.getEntriesByType('navigation')[0].type);
    assert(type === 'reload', `the page was not reloaded (${type})`);
    await noErrors(page);
  },
};

// Run as a test (not imported).
if (import.meta.url === `file://${process.argv[1]}`) {
  const [site, game, check] = process.argv.slice(2);
  let status = 0, server = null, webkit = null;
  try {
    assert(checks[check], `no check ${check}`);
    server = await serve(site);
    webkit = await launchWebKit();
    await checks[check](webkit.page, server.url, game);
    console.log(`ok: ${game} ${check} (webkit)`);
  } catch (e) {
    console.error(`FAILED: ${game} ${check} (webkit): ${e.message}`);
    if (webkit) console.error(await webkit.told());
    status = 1;
  } finally {
    if (webkit) await webkit.close();
    if (server) server.stop();
  }
  process.exit(status);
}
