// How long a game's page takes to show the game's first frame, in the web
// tests' headless Chromium: node tools/measure-first-frame.mjs
// SITE_DIR [RUNS] [GAME...].
// Each run starts the browser with a fresh profile and opens the page
// twice: the first visit (the page loaded, the game started, the service
// worker installed beside it) and then a warm visit in a new tab (the
// worker and its kept files in place). Times are from the
// page's opening (the navigation's start) to the first frame reaching the
// canvas (the page's `game-first-frame` mark). Prints each
// run, then the median and range per game with the load average (1 min)
// before and after; measure on a machine as idle as you can get it.
import { readFileSync } from 'node:fs';
import { serve, launch, waitFor } from '../tests/web/harness.mjs';

const argv = process.argv.slice(2);
const [site, runsArg = '5', ...gamesArg] = argv;
if (!site) {
  console.error('usage: node tools/measure-first-frame.mjs SITE_DIR [RUNS] [GAME...]');
  process.exit(2);
}
const RUNS = Number(runsArg);
// By default every game, as games.txt at the top of the repository lists them.
const GAMES = gamesArg.length ? gamesArg
  : readFileSync(new URL('../games.txt', import.meta.url), 'utf8').split(/\s+/).filter(Boolean);
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ')[0];

// The first frame of the page open in `page`, as [time since `since`
// (epoch ms) or since the navigation's start when `since` is null].
async function firstFrame(page, since) {
  await waitFor('the first frame', 60, () => page.evaluate(() =>
    typeof AllegroWeb !== 'undefined' && AllegroWeb.stats.firstFrame >= 0)
    .catch(() => false), 10);
  const { origin, mark } = await page.evaluate(() => ({
    origin: performance.timeOrigin,
    mark: performance.getEntriesByName('game-first-frame')[0].startTime,
  }));
  return since === null ? mark : origin + mark - since;
}

const median = xs => { const s = [...xs].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const server = await serve(site);
const summary = [];
try {
  for (const game of GAMES) {
    const first = [], warm = [], loadBefore = load();
    for (let run = 1; run <= RUNS; run++) {
      const b = await launch('chromium');
      try {
        let page = await b.browser.newPage();
        await page.setViewport({ width: 1200, height: 900 });
        const opened = Date.now();
        await page.goto(server.url + game + '.html');
        first.push(await firstFrame(page, opened));
        // The game keeps a core busy: closed before the next visit.
        await page.close();
        page = await b.browser.newPage();
        await page.setViewport({ width: 1200, height: 900 });
        await page.goto(server.url + game + '.html');
        warm.push(await firstFrame(page, null));
        await page.close();
      } finally {
        await b.close();
      }
      console.log(`${game} run ${run}: first visit ${first.at(-1).toFixed(0)} ms, warm visit ${warm.at(-1).toFixed(0)} ms (load ${load()})`);
    }
    summary.push({ game, first, warm, loads: `${loadBefore} to ${load()}` });
  }
} finally {
  server.stop();
}
const fmt = xs => `${(median(xs) / 1000).toFixed(2)} s (${(Math.min(...xs) / 1000).toFixed(2)} to ${(Math.max(...xs) / 1000).toFixed(2)})`;
console.log(`\n| game | warm visit, median (range) | first visit, median (range) | load average |`);
console.log('|---|---|---|---|');
for (const { game, first, warm, loads } of summary) console.log(`| ${game} | ${fmt(warm)} | ${fmt(first)} | ${loads} |`);
