// A page the browser stops stands still (webtimer.c, allegro-web.js's
// clock): shown again, the game goes on from where it stood, at its own
// pace, with no burst and no fast-forward.
//   node hidden.mjs SITE_DIR GAME HOW BROWSER
//   hidden    another tab brought to the front hides the page
//             (document.hidden; Chromium, Firefox ESR)
//   frozen    Chromium freezes it, as it does a page long in the
//             background (the Page Lifecycle's freeze and resume, through
//             DevTools; it hides the page first)
//   cached    another page opened in its place, then back: the page
//             kept whole meanwhile (the back/forward cache; Chromium)
//   stalled   a long task holds the page's thread: no turn and no event
//             (Chromium)
// each for STOP_MS. Every game: no new picture while stopped.
// planetshot: its clock's second that held the stop lasts a second of
// shown time, and it ends its 30 s of play that much later than it would
// have; orbitchase: the same for its 901 ticks (30 s), and for its 4 s
// hold, stopped again, and no more pictures in the first second after the
// stop than its pace gives; gravwing: neither, and its pace after (read
// from its pictures, one a tick while anything moves) is its pace before.
// webkit.mjs runs the hidden case through WebDriver.
import { readFileSync } from 'node:fs';
import { openGame, runOne, waitFor } from './harness.mjs';
import { assert, sleep, tickPeriod, tickRuns } from './checks.mjs';

const tableOf = game => JSON.parse(readFileSync(new URL(`../../${game}/${game}.json`, import.meta.url), 'utf8'));

export const STOP_MS = 5000;
// Each game's facts: play (ms of play, from its first picture to `end` or
// its last frame, `last`), its tick (period, ms) where a tick draws at
// most one new picture, or `paced` (each tick draws one while anything
// moves: its pace is read from them), how long it then holds its last
// frame, and the box of its clock on screen (its text in green: the
// game's table's text box).
// orbitchase's seconds are in its score box: in play no picture stays
// HOLD_SEEN_MS.
const GAMES = {
  planetshot: { play: 30000, end: 'end', clock: tableOf('planetshot').text[0] },
  orbitchase: { play: 30000, end: 'last', period: 1000 / 30, hold: 4000 },
  gravwing: { period: 33, paced: true },
};
const HOLD_SEEN_MS = 1500;
// Pictures read before the stop and after it: 5 s of gravwing's ticks,
// from the 30th picture on (the first may move nothing yet).
const RUN_TICKS = 150, FIRST_TICK = 30;
// At most one picture may reach the screen after the page stopped (its
// tick ran as the stop began), and the first second after the stop holds
// at most the pace's ticks and BURST_SLACK more (a tick the game was
// behind by as the stop began, on a busy machine).
const IN_FLIGHT = 1, BURST_SLACK = 3;
// The pace before and after, each within this share of the game's own
// (over 5 s: the pacing tests read 10 s within 1 %).
const PACE_SHARE = 0.02;
// The play's and the hold's lengths as the pacing tests hold them: within
// 1 % of the play, and the hold within one of its 50 ms rests, a tick and
// a frame.
const PLAY_SHARE = 0.01, HOLD_SLACK_MS = 100;
// planetshot's second that held the stop: one second of shown time, give
// or take the page's frames its changes are seen at, and the game's own.
const CLOCK_SLACK_MS = 100;

// Kept by the page from now on: its lifecycle's events (with their times
// and document.hidden), and when planetshot's clock box changed.
function watch(clockBox) {
  window.testLife = [];
  const note = e => window.testLife.push([e.type, performance.now(), document.hidden, e.persisted === true]);
  for (const type of ['visibilitychange', 'freeze', 'resume']) document.addEventListener(type, note);
  for (const type of ['pagehide', 'pageshow']) window.addEventListener(type, note);
  window.testClock = [];
  if (!clockBox) return true;
  const [x0, y0, x1, y1] = clockBox;
  const context = document.getElementById('screen').getContext('2d');
  let last = '';
  const look = () => {
    const d = context.getImageData(x0, y0, x1 - x0 + 1, y1 - y0 + 1).data;
    let key = '';
    for (let i = 0; i < d.length; i += 4) key += d[i] === 0 && d[i + 1] === 200 && d[i + 2] === 0 ? 1 : 0;
    if (key !== last) { window.testClock.push(performance.now()); last = key; }
    if (!AllegroWeb.stats.ended) requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
  return true;
}

// The spans [from, to] (performance.now()) the page was hidden, from its
// events; each must hold the events `within`.
export function hiddenSpans(life, within = []) {
  const spans = [];
  let from = null;
  for (const [type, at, hidden] of life) {
    if (type !== 'visibilitychange') continue;
    if (hidden && from === null) from = at;
    else if (!hidden && from !== null) { spans.push([from, at]); from = null; }
  }
  assert(from === null, 'the page was left hidden');
  for (const [a, b] of spans)
    for (const type of within)
      assert(life.some(([t, at]) => t === type && at >= a && at <= b),
        `no ${type} while the page was hidden (${JSON.stringify(life)})`);
  return spans;
}

// Seconds from now until `ms` after the game's first picture (the page's
// own clock, which runs on while the page is stopped), and a frame more.
const FRAME_MS = 50;
const secondsUntil = (page, ms) => page.evaluate((ms, frame) =>
  (AllegroWeb.stats.firstFrame + ms + frame - performance.now()) / 1000, ms, FRAME_MS);

const changes = (page, from = 0) => page.evaluate(from => AllegroWeb.changes(from), from);
const pictures = async page => (await changes(page, Number.MAX_SAFE_INTEGER)).count;

// The pictures' ticks (gravwing, orbitchase): waits for the count of
// pictures to reach `n`; a world whose picture stays for STILL_MS while
// the page runs has stood still by itself (gravwing's ship lost, the
// pursuers gone): 'still'.
const STILL_MS = 2000;
async function ticksUpTo(page, n, what) {
  let seen = -1, seenAt = Date.now();
  return waitFor(what, 60, async () => {
    const count = await pictures(page);
    if (count >= n) return 'ticks';
    if (count > seen) { seen = count; seenAt = Date.now(); }
    return Date.now() - seenAt > STILL_MS && 'still';
  }, 100);
}

// The game on `page` ({ evaluate, reload }) stopped by `stop()` (which
// returns once the page is shown again) once in its play, and orbitchase
// once more in its hold; `spans(life, stall)`: the spans the page was
// stopped, from its events and the stall's own times. Returns what was
// measured, for the log. A world that stands still by itself while the
// game's clock runs (gravwing's ship lost in a well, its pursuers gone)
// is dealt again.
export async function standsStill(page, game, stop, spans) {
  const g = GAMES[game];
  assert(g, `no facts for ${game}`);
  for (let world = 1; ; world++) {
    assert(world <= 3, 'three worlds stood still by themselves');
    const result = await oneWorld(page, g, stop, spans);
    if (result) return result;
    console.log(`${game}: no new picture for ${STILL_MS} ms while the game's clock ran (world ${world}), dealt again`);
    await page.reload();
    await waitFor('the game\'s first frame', 60, () => page.evaluate(() =>
      typeof AllegroWeb !== 'undefined' && AllegroWeb.stats.firstFrame >= 0).catch(() => false), 50);
  }
}

// No new picture for STILL_MS: the world stood still by itself when the
// page shows and the game's clock runs (null), else the page failed.
async function stoodStill(page) {
  const from = await page.evaluate(() => AllegroWeb.clock());
  const ran = await waitFor('the game\'s clock to run', 5, () => page.evaluate(from =>
    !document.hidden && AllegroWeb.clock() > from + 100, from), 20).catch(() => false);
  if (ran) return null;
  const state = await page.evaluate(() => ({ hidden: document.hidden, clock: AllegroWeb.clock(),
    now: performance.now(), life: window.testLife }));
  throw new Error(`no new picture for ${STILL_MS} ms, the game's clock standing (at picture ${await pictures(page)}; ${JSON.stringify(state)})`);
}

async function oneWorld(page, g, stop, spans) {
  await page.evaluate(watch, g.clock || null);
  let start = 0;
  if (g.period) {
    if (await ticksUpTo(page, FIRST_TICK + RUN_TICKS, `${FIRST_TICK + RUN_TICKS} ticks`) !== 'ticks')
      return stoodStill(page);
    start = FIRST_TICK;
  } else {
    // planetshot: stopped just after its clock changed, 5 s into play.
    await waitFor('5 s of planetshot\'s clock, and a change of it just now', 30, () => page.evaluate(() =>
      window.testClock.length > 5 && performance.now() - window.testClock[window.testClock.length - 1] < 200), 20);
  }
  const stall = [];
  let stops = 0;
  const stopOnce = async () => { const s = await stop(); stops++; if (s) stall.push(s); };
  await stopOnce();
  const result = {};
  if (g.period) {
    const from = await pictures(page);
    if (await ticksUpTo(page, from + RUN_TICKS, `${RUN_TICKS} ticks after the stop`) !== 'ticks')
      return stoodStill(page);
  }
  if (g.hold) {
    // Stopped again in the hold, once its last picture has stayed.
    let seen = -1, seenAt = Date.now();
    // Its play ends at the latest as late as the play's check allows.
    const playEnds = g.play * (1 + PLAY_SHARE) + stops * STOP_MS;
    await waitFor('the game\'s hold', await secondsUntil(page, playEnds + HOLD_SEEN_MS), async () => {
      const count = await pictures(page);
      if (count > seen) { seen = count; seenAt = Date.now(); }
      return Date.now() - seenAt > HOLD_SEEN_MS;
    }, 100);
    await stopOnce();
  }
  if (g.play) {
    // As late as the play's and the hold's checks allow, stops and all.
    const ends = g.play * (1 + PLAY_SHARE) + (g.hold ? g.hold + HOLD_SLACK_MS : 0) + stops * STOP_MS;
    await waitFor('the game\'s own end', await secondsUntil(page, ends), () => page.evaluate(() => AllegroWeb.stats.ended), 200);
  }
  const life = await page.evaluate(() => window.testLife);
  const stopped = spans(life, stall);
  assert(stopped.length === stops, `stopped ${stopped.length} times, not ${stops} (${JSON.stringify(life)})`);
  for (const [a, b] of stopped) assert(b - a >= STOP_MS * 0.99, `stopped only ${(b - a).toFixed(0)} ms`);
  const [stopAt, goAt] = stopped[0];
  result.stopped = stopped.map(([a, b]) => Math.round(b - a));
  const { times } = await changes(page, start);
  result.picturesWhileStopped = stopped.map(([a, b]) => times.filter(t => t >= a && t < b).length);
  for (const during of result.picturesWhileStopped)
    assert(during <= IN_FLIGHT, `${during} pictures while the page was stopped`);

  if (g.period) {
    // No burst.
    const firstSecond = times.filter(t => t >= goAt && t < goAt + 1000).length;
    const pace = 1000 / g.period;
    result.firstSecond = firstSecond;
    assert(firstSecond <= Math.ceil(pace) + BURST_SLACK, `${firstSecond} pictures in the first second after the stop (pace ${pace.toFixed(1)})`);
  }
  if (g.paced) {
    // The pace after the pace before.
    const before = times.filter(t => t < stopAt), after = times.filter(t => t >= goAt);
    const pace = 1000 / g.period;
    const rates = [before.slice(-RUN_TICKS), after.slice(0, RUN_TICKS)]
      .map(ts => 1000 / tickPeriod(tickRuns(ts, g.period)));
    result.rates = rates.map(r => r.toFixed(2));
    for (const [what, rate] of [['before', rates[0]], ['after', rates[1]]])
      assert(Math.abs(rate - pace) <= pace * PACE_SHARE, `${rate.toFixed(2)} ticks a second ${what} the stop (pace ${pace.toFixed(2)})`);
  }
  if (g.clock) {
    // The second on planetshot's clock that held the stop.
    const clock = await page.evaluate(() => window.testClock);
    const last = clock.filter(t => t < stopAt).pop(), next = clock.find(t => t >= goAt);
    assert(last !== undefined && next !== undefined, 'no change of the clock seen around the stop');
    const second = (stopAt - last) + (next - goAt);
    result.clockSecond = Math.round(second);
    assert(Math.abs(second - 1000) <= CLOCK_SLACK_MS, `the clock's second that held the stop lasted ${second.toFixed(0)} ms shown`);
  }
  if (g.play) {
    // The play, and orbitchase's hold, each that much later.
    const { first, last, end } = await page.evaluate(() => AllegroWeb.stats.game);
    const inPlay = stopped.filter(([a]) => a < (g.end === 'end' ? end : last));
    const played = (g.end === 'end' ? end : last) - first - inPlay.reduce((s, [a, b]) => s + b - a, 0);
    result.played = (played / 1000).toFixed(3);
    assert(Math.abs(played - g.play) <= g.play * PLAY_SHARE, `played ${played.toFixed(0)} ms besides the stop (expected ${g.play})`);
    if (g.hold) {
      const inHold = stopped.filter(([a]) => a >= last);
      assert(inHold.length === 1, 'the hold was not stopped');
      const held = end - last - (inHold[0][1] - inHold[0][0]);
      result.held = (held / 1000).toFixed(3);
      assert(Math.abs(held - g.hold) <= HOLD_SLACK_MS, `held ${held.toFixed(0)} ms besides the stop (expected ${g.hold})`);
    }
  }
  return result;
}

// Chromium and Firefox (puppeteer): each way stops `page` for STOP_MS and
// returns once it is shown again; stalled returns the stall's own span.
const WAYS = {
  async hidden(page, browser) {
    const other = await browser.newPage();
    await other.bringToFront();
    await waitFor('the page to be hidden', 5, () => page.evaluate(() => document.hidden));
    await sleep(STOP_MS);
    await page.bringToFront();
    await other.close();
    await waitFor('the page to be shown', 5, () => page.evaluate(() => !document.hidden));
  },
  async frozen(page, browser) {
    const session = await page.createCDPSession();
    await session.send('Page.setWebLifecycleState', { state: 'frozen' });
    await sleep(STOP_MS);
    await session.send('Page.setWebLifecycleState', { state: 'active' });
    await session.detach();
    // Resumed, it stays hidden until a tab is brought to the front.
    const other = await browser.newPage();
    await other.bringToFront();
    await page.bringToFront();
    await other.close();
    await waitFor('the page to be shown', 5, () => page.evaluate(() => !document.hidden));
  },
  async cached(page, browser, url) {
    const game = page.url();
    await page.goto(url + 'index.html');
    await sleep(STOP_MS);
    await page.goBack();
    assert(page.url() === game, `back at ${page.url()}, not ${game}`);
    await waitFor('the page to be shown', 5, () => page.evaluate(() => !document.hidden));
  },
  stalled(page) {
    return page.evaluate(ms => {
      const from = performance.now();
      while (performance.now() - from < ms);
      return [from, performance.now()];
    }, STOP_MS);
  },
};
const SPANS = {
  hidden: life => hiddenSpans(life),
  frozen: life => hiddenSpans(life, ['freeze', 'resume']),
  // From leaving the page into the cache to its coming back from it.
  cached: life => {
    const [hide, show] = ['pagehide', 'pageshow'].map(type =>
      life.filter(([t, , , persisted]) => t === type && persisted).map(([, at]) => at));
    assert(hide.length && hide.length === show.length, `not kept in the back/forward cache (${JSON.stringify(life)})`);
    return hide.map((at, i) => [at, show[i]]);
  },
  stalled: (life, stall) => {
    assert(!life.some(([type]) => type === 'visibilitychange'), 'the page was hidden');
    return stall;
  },
};

// Run as a test (not imported).
if (import.meta.url === `file://${process.argv[1]}`) {
  const [site, game, how, browserName] = process.argv.slice(2);
  await runOne(site, browserName, `${game} stands still ${how} (${browserName})`, async (b, url) => {
    assert(WAYS[how], `no way ${how}`);
    const { page, problems } = await openGame(b, url, game);
    const result = await standsStill(page, game, () => WAYS[how](page, b, url), SPANS[how]);
    console.log(`${game} ${how}: ${JSON.stringify(result)}`);
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  });
}
