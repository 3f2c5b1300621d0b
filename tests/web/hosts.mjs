// The game plays in every browser and on every host, with no option of
// either: node hosts.mjs SITE_DIR GAME CASE [BROWSER].
//   no_shared_memory  SharedArrayBuffer deleted before the page's scripts run
//   in_app_ios        an iPhone app's web view: its user agent, no service
//                     workers
//   in_app_android    Android's WebView: its user agent, no SharedArrayBuffer
//   other_host        plain http from another host name: no secure context,
//                     so no service worker
//   no_service_worker a window without service workers (a private one)
//   portal            the page in an iframe of a page from another origin
//                     (another port of 127.0.0.1), the folder unpacked from
//                     the zip ./package-web makes, as a game portal serves it:
//                     it plays, a click gives it the keys (Esc ends it), and
//                     "Play again" plays again
//   portal_pad        the same portal's frame played with a scripted pad
//                     (scripted-pad.mjs): the frame allowed the pads, the
//                     screen's wake lock and fullscreen (Chromium tells),
//                     and once clicked, which gives it the focus, the pad's
//                     Start ends the game
// Each case asserts first that the page is what it is about (what it
// lacks, where it is), then that it plays (harness.mjs's plays). Exits 0
// when the case holds, 1 with the reason when not.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { serve, launch, plays, waitFor, pagePoint } from './harness.mjs';
import { installScriptedPads, pads, BUTTON } from './scripted-pad.mjs';

const [site, game, name, browserName = 'chromium'] = process.argv.slice(2);
function assert(ok, message) { if (!ok) throw new Error(message); }

const OTHER_HOST = 'arcade.test';
// An iPhone app's web view (no "Safari/" token of its own) and Android's
// WebView ("wv").
const IOS_WEB_VIEW = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148';
const ANDROID_WEB_VIEW = 'Mozilla/5.0 (Linux; Android 14; Pixel 8 Build/UQ1A; wv) AppleWebKit/537.36 (KHTML, like Gecko) Version/4.0 Chrome/120.0.0.0 Mobile Safari/537.36';
// Before the page's scripts: what the browser lacks.
const WITHOUT_SHARED_MEMORY = () => { delete globalThis.SharedArrayBuffer; };
const WITHOUT_SERVICE_WORKERS = () => { delete Navigator.prototype.serviceWorker; };
// What the page is, as it sees itself.
const LOOK = () => ({
  sharedMemory: typeof SharedArrayBuffer !== 'undefined', serviceWorker: 'serviceWorker' in navigator,
  secure: window.isSecureContext, agent: navigator.userAgent, framed: window.top !== window,
  origin: location.origin,
});

// Each case: the browser's arguments, its user agent, what it lacks
// (`before`), the address opened (from the server's), and what the page
// must see of itself.
const CASES = {
  no_shared_memory: { before: WITHOUT_SHARED_MEMORY, is: s => !s.sharedMemory },
  in_app_ios: { agent: IOS_WEB_VIEW, before: WITHOUT_SERVICE_WORKERS,
                is: s => s.agent === IOS_WEB_VIEW && !s.serviceWorker },
  in_app_android: { agent: ANDROID_WEB_VIEW, before: WITHOUT_SHARED_MEMORY,
                    is: s => s.agent === ANDROID_WEB_VIEW && !s.sharedMemory },
  other_host: {
    args: [`--host-resolver-rules=MAP ${OTHER_HOST} 127.0.0.1`],
    url: served => served.replace('127.0.0.1', OTHER_HOST) + game + '.html',
    is: s => !s.secure && !s.serviceWorker && s.origin.includes(OTHER_HOST),
  },
  no_service_worker: { before: WITHOUT_SERVICE_WORKERS, is: s => !s.serviceWorker },
};

// The page alone, as a player opens it.
async function alone(c, served, b) {
  const page = await b.browser.newPage();
  await page.setViewport({ width: 1000, height: 700 });
  const problems = [];
  page.on('console', m => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', e => problems.push(String(e)));
  if (c.agent) await page.setUserAgent(c.agent);
  if (c.before) await page.evaluateOnNewDocument(c.before);
  await page.goto(c.url ? c.url(served.url) : served.url + game + '.html');
  const seen = await page.evaluate(LOOK);
  assert(c.is(seen), `not the browser this case is about (${JSON.stringify(seen)})`);
  await plays(page, name);
  assert(problems.length === 0, 'console: ' + problems.join('; '));
}

// A portal's page of its own, on another origin, showing the game's page
// in an iframe as portals do (the frame's size; fullscreen, pads and the
// screen's wake lock allowed, which a frame of another origin otherwise
// lacks).
const FRAME = [960, 720];
const FRAME_ALLOWS = ['fullscreen', 'gamepad', 'screen-wake-lock'];
const portalPage = src => `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>A game portal</title><link rel="icon" href="data:,"></head>
<body style="margin: 20px; background: #334">
<h1 style="color: white">A game portal</h1>
<iframe id="game" src="${src}" width="${FRAME[0]}" height="${FRAME[1]}" allow="${FRAME_ALLOWS.join('; ')}; autoplay" style="border: 0"></iframe>
</body></html>
`;

// The portal's page with the game's page in its frame, playing: the page,
// the frame, the frame's box on the page and the games' server.
async function openPortal(b, dirs) {
  // The folder as the zip holds it (./package-web's command), unpacked.
  const zip = join(dirs.work, 'arcade-games-web.zip'), folder = join(dirs.work, 'games');
  execFileSync('zip', ['-q', '-r', '-X', zip, '.'], { cwd: resolve(site) });
  execFileSync('python3', ['-m', 'zipfile', '-e', zip, folder]);
  const games = await serve(folder);
  dirs.servers.push(games);
  const portalDir = join(dirs.work, 'portal');
  execFileSync('mkdir', ['-p', portalDir]);
  writeFileSync(join(portalDir, 'index.html'), portalPage(games.url + game + '.html'));
  const host = await serve(portalDir);
  dirs.servers.push(host);
  assert(new URL(host.url).origin !== new URL(games.url).origin, 'the portal and the game share an origin');

  const page = await b.browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  const problems = [];
  page.on('console', m => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', e => problems.push(String(e)));
  await page.goto(host.url + 'index.html');
  const frame = await waitFor('the game\'s frame', 30, async () =>
    page.frames().find(f => f.url().startsWith(games.url + game + '.html')));
  const seen = await frame.evaluate(LOOK);
  assert(seen.framed && seen.origin === new URL(games.url).origin, `not a frame of the game's origin (${JSON.stringify(seen)})`);
  await plays(frame, 'in the portal\'s frame');
  const box = await (await page.$('#game')).boundingBox();
  return { page, frame, box, games, problems };
}

async function portal(b, dirs) {
  const { page, frame, box, games, problems } = await openPortal(b, dirs);
  // A click on the game (a point of the portal's page), then Esc, which
  // the game reads from its canvas's keys.
  const [x, y] = await pagePoint(frame, 20, 20);
  await page.mouse.click(box.x + x, box.y + y);
  await waitFor('the game to have the keyboard after the click', 10, () =>
    frame.evaluate(() => document.hasFocus() && document.activeElement === document.getElementById('screen')));
  await page.keyboard.down('Escape');
  await waitFor('the game to see Esc and end', 10, () => frame.evaluate(() => AllegroWeb.stats.ended));
  await page.keyboard.up('Escape');
  const again = await frame.evaluate(() => {
    const r = document.getElementById('again').getBoundingClientRect();
    return !document.getElementById('again').hidden && [r.left + r.width / 2, r.top + r.height / 2];
  });
  assert(again, 'no "Play again" after the end');
  await page.mouse.click(box.x + again[0], box.y + again[1]);
  const replayed = await waitFor('the game\'s frame again', 30, async () =>
    page.frames().find(f => f.url().startsWith(games.url + game + '.html')));
  await plays(replayed, '"Play again" in the portal\'s frame', { newDocument: true });
  assert(problems.length === 0, 'console: ' + problems.join('; '));
}

async function portalPad(b, dirs) {
  const { page, frame, box, problems } = await openPortal(b, dirs);
  if (browserName === 'chromium')
    for (const feature of FRAME_ALLOWS)
      assert(await frame.evaluate(f => document.featurePolicy.allowsFeature(f), feature), `the frame is not allowed ${feature}`);
  await frame.evaluate(installScriptedPads);
  // A click on the bar's text gives the frame the focus.
  const bar = await frame.evaluate(() => { const r = document.querySelector('#bar .controls').getBoundingClientRect(); return [r.left + 5, r.top + r.height / 2]; });
  await page.mouse.click(box.x + bar[0], box.y + bar[1]);
  await waitFor('the frame to have the focus after the click', 10, () => frame.evaluate(() => document.hasFocus()));
  await pads(frame).connect(0, { press: { buttons: { [BUTTON.Start]: 1 } } });
  await waitFor('the pad\'s Start to end the game in the frame', 10, () => frame.evaluate(() => AllegroWeb.stats.ended));
  assert(problems.length === 0, 'console: ' + problems.join('; '));
}

const PORTALS = { portal, portal_pad: portalPad };
const c = CASES[name];
assert(c || PORTALS[name], `no case ${name}`);
const dirs = { work: mkdtempSync(join(tmpdir(), 'arcade-hosts-')), servers: [] };
let status = 0, b = null;
try {
  b = await launch(browserName, (c && c.args) || []);
  if (PORTALS[name]) await PORTALS[name](b, dirs);
  else {
    const served = await serve(site);
    dirs.servers.push(served);
    await alone(c, served, b);
  }
  console.log(`ok: ${game} ${name} (${browserName})`);
} catch (e) {
  console.error(`FAILED: ${game} ${name} (${browserName}): ${e.message}`);
  status = 1;
} finally {
  try { if (b) await b.close(); } finally {
    for (const s of dirs.servers) s.stop();
    rmSync(dirs.work, { recursive: true, force: true });
  }
}
process.exit(status);
