// What the web tests of several games share: the helpers that read the
// game's screen and move the pointer, and the checks more than one game
// has. Each game's own checks are in games/GAME.mjs.
import { openGame, grab, waitFor, count, pagePoint } from './harness.mjs';

export const sleep = ms => new Promise(r => setTimeout(r, ms));
export function assert(ok, message) { if (!ok) throw new Error(message); }

// The screen readers every check uses live with the browsers' harness.
export { count, centre, RED, WHITE, YELLOW, pagePoint } from './harness.mjs';

export async function moveTo(page, x, y) {
  const [px, py] = await pagePoint(page, x, y);
  await page.mouse.move(px, py);
}

export async function scale(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    return c.getBoundingClientRect().width / c.width;
  });
}

// The times (ms, by the page's clock) of the changes of the screen's
// picture from the `from`th on, as the graphics driver noted them.
export async function pictureChanges(page, from = 0) {
  const c = await page.evaluate(from => AllegroWeb.changes(from), from);
  assert(c.from === from || from === 0, `the driver no longer keeps change ${from}`);
  return c;
}

// The tick period (ms) that fits runs of [tick, time] best: least squares
// with one slope for all and a start of its own for each run, so that a
// picture shown late now and then weighs little.
export function tickPeriod(runs) {
  let num = 0, den = 0;
  for (const run of runs) {
    const k = run.reduce((s, p) => s + p[0], 0) / run.length, t = run.reduce((s, p) => s + p[1], 0) / run.length;
    for (const [ki, ti] of run) { num += (ki - k) * (ti - t); den += (ki - k) ** 2; }
  }
  return num / den;
}

// A game's pictures (their times, ms), one a tick while anything it draws
// moves, as runs of [tick, time] for tickPeriod: a run breaks where a
// picture stayed longer than RUN_BREAK ticks (`period`, ms), as it does
// while nothing moves a whole pixel, so each run's ticks are its pictures.
export const RUN_BREAK = 1.5;
export function tickRuns(times, period) {
  const runs = [];
  times.forEach((t, i) => {
    if (i === 0 || t - times[i - 1] > RUN_BREAK * period) runs.push([]);
    runs[runs.length - 1].push([runs[runs.length - 1].length, t]);
  });
  return runs;
}

// Pacing of the games with no end of their own, from their ticks: each tick
// draws a new picture, which the graphics driver sees change (between
// ticks the same picture is copied again and again).
// `gather(page)` gives the game's runs of [tick, time] and their ticks, at
// least PACING_MIN_TICKS. Over more than 10 s of ticks, the period that
// fits them best within 1 % of the game's own (PERIOD, ms).
export const PACING_MIN_TICKS = 315;
export async function pacingTicks(b, url, game, PERIOD, gather) {
  const { page, problems } = await openGame(b, url, game);
  const MIN_TICKS = PACING_MIN_TICKS;
  const { runs, ticks } = await gather(page);
  const period = tickPeriod(runs), rate = 1000 / period, expected = 1000 / PERIOD;
  console.log(`${game}: ${rate.toFixed(3)} ticks a second (expected ${expected.toFixed(3)})`);
  assert(ticks >= MIN_TICKS, `only ${ticks} ticks`);
  assert(Math.abs(rate - expected) <= expected * 0.01, `${rate.toFixed(3)} ticks a second`);
  assert(problems.length === 0, 'console: ' + problems.join('; '));
}

// The checks of several games, for `game`, whose first picture shows what
// `firstFrame` lists ([what, box, colour]...).
export function commonChecks(game, firstFrame) {
  return {
    // The first picture, its time from opening the page, the console clean.
    async first_frame(b, url) {
      const { page, problems } = await openGame(b, url, game, undefined, undefined, null, { keep: false });
      const img = await grab(page);
      for (const [what, box, colour] of firstFrame)
        assert(count(img, box, colour) > 0, `no ${what}`);
      const ms = await page.evaluate(() => performance.getEntriesByName('game-first-frame')[0].startTime);
      console.log(`first frame ${ms.toFixed(0)} ms after the page was opened`);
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

    // Pacing from the game's own clock: planetshot's clock runs out 30 s
    // after its first frame when nothing is hit (100 steps a second);
    // orbitchase's 901 ticks make 30.0 s from its first frame to its last
    // (30 a second), which it then holds 4 s. Timed in the page as the game
    // meets them (its frames reaching the screen, its end), within 1 %.
    // gravwing and softland have no end of their own: their ticks are counted
    // from the pictures they draw (pacingTicks).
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
  };
}
