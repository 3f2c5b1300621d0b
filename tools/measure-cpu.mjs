// What the browser spends while a game plays, in the web tests' headless
// Chromium: node tools/measure-cpu.mjs [--pad] SITE_DIR [SECONDS] [RUNS] [GAME...].
// With --pad each game plays with a scripted pad connected (at rest; the
// tests' tests/web/scripted-pad.mjs), which the game reads every frame.
// Each run opens each game's page in a browser of its own (fresh profile,
// 1200x900), waits for its first frame and a settle, and then, over
// SECONDS (10) of play with no input, adds up the processor time (utime +
// stime from /proc) of every process descending from the launched browser:
// its own, the renderers', the GPU and utility processes'. The same for the
// floor: a page of the tool's own that writes a new 800x600 picture into an
// ImageData and copies it to a canvas, shown at the games' scale, on every
// display frame, which is the least any game showing its frames costs.
// Prints each run, then each page's median share of one core (range) and
// its ratio to the floor's, with the range of the load average (1 min):
// measure on a machine as idle as you can get it.
import { readFileSync, readdirSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { serve, launch, waitFor } from '../tests/web/harness.mjs';
import { installScriptedPads } from '../tests/web/scripted-pad.mjs';

const PAD = process.argv.includes('--pad');
const argv = process.argv.slice(2).filter(a => a !== '--pad');
const [site, secondsArg = '10', runsArg = '3', ...gamesArg] = argv;
if (!site) {
  console.error('usage: node tools/measure-cpu.mjs [--pad] SITE_DIR [SECONDS] [RUNS] [GAME...]');
  process.exit(2);
}
const SECONDS = Number(secondsArg), RUNS = Number(runsArg);
const GAMES = gamesArg.length ? gamesArg
  : readFileSync(new URL('../games.txt', import.meta.url), 'utf8').split(/\s+/).filter(Boolean);
const FLOOR = 'floor';
// After the first frame, before the window: the start-up's work done.
const SETTLE_MS = 2000;
// How often the processes are read: one that ends within the window keeps
// the time it had at its last reading.
const SAMPLE_MS = 250;
const VIEWPORT = { width: 1200, height: 900 };
const TICKS = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ')[0];

// The floor: a new picture each display frame (every pixel changes), the
// way the library's screen reaches the canvas (32-bit pixels into an
// ImageData, then putImageData), on a canvas scaled as a game's page scales
// its own.
const FLOOR_PAGE = `<!DOCTYPE html><html><head><meta charset="utf-8"><title>floor</title>
<style>html, body { margin: 0; height: 100%; background: #000; display: flex; justify-content: center; align-items: center; }
canvas { width: min(100vw, 100vh * 4 / 3); image-rendering: pixelated; }</style></head>
<body><canvas id="screen" width="800" height="600"></canvas><script>
const canvas = document.getElementById('screen'), g = canvas.getContext('2d', { alpha: false });
const image = g.createImageData(canvas.width, canvas.height), pixels = new Uint32Array(image.data.buffer);
let frame = 0;
window.frames = 0;
(function draw() {
  frame++;
  for (let i = 0; i < pixels.length; i++) pixels[i] = 0xff000000 | ((i + frame) & 0xffffff);
  g.putImageData(image, 0, 0);
  window.frames = frame;
  requestAnimationFrame(draw);
})();
</script></body></html>`;

// Every process descending from `root` (itself included), by its parent
// links in /proc: {pid: utime + stime in clock ticks}.
function treeTimes(root) {
  const parent = new Map(), times = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try { stat = readFileSync(`/proc/${name}/stat`, 'utf8'); } catch { continue; }
    // The fields after the command's name (which may hold spaces), from
    // the state on: ppid is the 2nd, utime the 12th, stime the 13th.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parent.set(Number(name), Number(fields[1]));
    times.set(Number(name), Number(fields[11]) + Number(fields[12]));
  }
  const inTree = pid => { for (let p = pid; p > 1; p = parent.get(p)) if (p === root) return true; return false; };
  const out = new Map();
  for (const [pid, t] of times) if (inTree(pid)) out.set(pid, t);
  return out;
}

// The browser tree's processor time over SECONDS, as a share of one core.
async function cpuShare(root) {
  const start = treeTimes(root), last = new Map(start);
  const end = Date.now() + SECONDS * 1000;
  const began = process.hrtime.bigint();
  while (Date.now() < end) {
    await new Promise(r => setTimeout(r, Math.min(SAMPLE_MS, Math.max(0, end - Date.now()))));
    for (const [pid, t] of treeTimes(root)) last.set(pid, t);
  }
  const seconds = Number(process.hrtime.bigint() - began) / 1e9;
  let ticks = 0;
  for (const [pid, t] of last) ticks += t - (start.get(pid) || 0);
  return { share: ticks / TICKS / seconds, processes: last.size };
}

// One page in a browser of its own: its share of one core.
async function measure(url, name) {
  const b = await launch('chromium');
  try {
    const page = await b.browser.newPage();
    await page.setViewport(VIEWPORT);
    if (name === FLOOR) {
      await page.setContent(FLOOR_PAGE);
      await waitFor('the floor page\'s first frames', 30, () => page.evaluate(() => window.frames > 1));
    } else {
      if (PAD) await page.evaluateOnNewDocument(installScriptedPads);
      await page.goto(url + name + '.html');
      await waitFor(`${name}'s first frame`, 60, () => page.evaluate(() =>
        typeof AllegroWeb !== 'undefined' && AllegroWeb.stats.firstFrame >= 0));
      if (PAD) await page.evaluate(() => window.testPads.connect(0));
    }
    await new Promise(r => setTimeout(r, SETTLE_MS));
    const { share, processes } = await cpuShare(b.browser.process().pid);
    const ended = name !== FLOOR && await page.evaluate(() => AllegroWeb.stats.ended);
    return { share, processes, ended };
  } finally {
    await b.close();
  }
}

const median = xs => { const s = [...xs].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const pct = x => `${(x * 100).toFixed(0)} %`;
const server = await serve(site);
const pages = [FLOOR, ...GAMES];
const shares = new Map(pages.map(p => [p, []]));
const loads = [Number(load())];
try {
  for (let run = 1; run <= RUNS; run++)
    for (const name of pages) {
      const r = await measure(server.url, name);
      shares.get(name).push(r.share);
      loads.push(Number(load()));
      console.log(`run ${run}: ${name} ${pct(r.share)} of one core (${r.processes} processes${r.ended ? ', the game had ended' : ''}; load ${load()})`);
    }
} finally {
  server.stop();
}
const floor = median(shares.get(FLOOR));
console.log(`\n${SECONDS} s of play${PAD ? ' with a scripted pad connected' : ''}, ${RUNS} runs, load average ${Math.min(...loads)} to ${Math.max(...loads)}`);
console.log('| page | browser CPU, share of one core: median (range) | to the floor |');
console.log('|---|---|---|');
for (const name of pages) {
  const xs = shares.get(name);
  console.log(`| ${name} | ${pct(median(xs))} (${pct(Math.min(...xs))} to ${pct(Math.max(...xs))}) | ${(median(xs) / floor).toFixed(1)}× |`);
}
