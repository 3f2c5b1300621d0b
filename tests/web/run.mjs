// One web test: node run.mjs SITE_DIR GAME CHECK [BROWSER]. Serves the built
// folder with a plain static server (no special headers), opens the game's
// page in a real browser and checks one behaviour, as a player would meet
// it. Exits 0 when it holds, 1 (with the reason) when not.
import { serve, launch, openGame, grab, waitFor } from './harness.mjs';

const [site, game, check, browserName = 'chromium'] = process.argv.slice(2);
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
    const { page, problems } = await openGame(b, url, game, 1000, 700);
    // The gun's barrel: the white around the yellow gun in the middle.
    const GUN = [340, 240, 460, 360];
    const gun = async () => centre(await grab(page, GUN), WHITE, GUN);
    await moveTo(page, 400, 100);
    await waitFor('the gun to point up', 5, async () => { const c = await gun(); return c && c[1] < 295; });
    await moveTo(page, 700, 300);
    await waitFor('the gun to point right', 5, async () => { const c = await gun(); return c && c[0] > 405; });
    // Half a charge (a full one takes about 0.7 s): a shot slow enough to
    // be seen on its way.
    await page.mouse.down();
    await sleep(350);
    await page.mouse.up();
    // The shot: a white dot away from the gun, to its right.
    await waitFor('a shot to leave the gun', 5, async () => {
      const box = [470, 150, 799, 450];
      const c = centre(await grab(page, box), WHITE, box);
      return c !== null;
    }, 10);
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
  // (its frames reaching the screen, its end), within 1 %.
  async pacing(b, url) {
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
  await checks[check](b.browser, server.url, server);
  console.log(`ok: ${game} ${check} (${browserName})`);
} catch (e) {
  console.error(`FAILED: ${game} ${check} (${browserName}): ${e.message}`);
  status = 1;
} finally {
  await b.close();
  server.stop();
}
process.exit(status);
