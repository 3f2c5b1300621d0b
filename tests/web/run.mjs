// One web test: node run.mjs SITE_DIR GAME CHECK [BROWSER]. Serves the built
// folder with a plain static server (no special headers), opens the game's
// page in a real browser and checks one behaviour, as a player would meet
// it. Exits 0 when it holds, 1 (with the reason) when not. Each game's
// checks are in games/GAME.mjs, what several share in checks.mjs.
import { readFileSync } from 'node:fs';
import { runOne } from './harness.mjs';

const [site, game, checkName, browserName = 'chromium'] = process.argv.slice(2);
// A check may carry an argument after its name: thrust_KeyW.
const [check, checkArg] = checkName.split(/_(?=[A-Z])/);
// The games, as games.txt at the top of the repository lists them.
const GAMES = readFileSync(new URL('../../games.txt', import.meta.url), 'utf8').split(/\s+/).filter(Boolean);

await runOne(site, browserName, `${game} ${checkName} (${browserName})`, async (browser, url, server) => {
  if (!GAMES.includes(game)) throw new Error(`no game ${game}`);
  const { checks } = await import(`./games/${game}.mjs`);
  if (!checks[check]) throw new Error(`no check ${check}`);
  await checks[check](browser, url, server, checkArg);
});
