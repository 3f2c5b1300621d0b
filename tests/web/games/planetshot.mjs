// planetshot's own web checks: its clock on every picture, aiming and firing,
// play with the server gone; and its touch play: a finger aims, charges and
// fires.
import { openGame, grab, waitFor, FIRST_FRAME as FIRST_FRAMES } from '../harness.mjs';
import {
  assert, centre, commonChecks, count, moveTo, pagePoint, RED, sleep, WHITE, YELLOW
} from '../checks.mjs';

// The game seeds its world from the clock's second (srand(time(NULL))): a
// world dealt again starts in the next second, or it is the same world.
async function nextSecond() {
  const dealt = Math.floor(Date.now() / 1000);
  while (Math.floor(Date.now() / 1000) === dealt) await sleep(1000 - Date.now() % 1000);
}

const game = 'planetshot';
// What the game's first picture shows, where (the same facts as the
// window tests: colours in their places).
const FIRST_FRAME = FIRST_FRAMES.planetshot;

export const checks = {
  ...commonChecks(game, FIRST_FRAME),

  // planetshot's clock is printed on the screen after each frame's copy:
  // every picture the page shows carries it. Read on the page at each of
  // its frames, just after the game's picture was put on the canvas, while
  // the pointer circles the gun so that every step draws a new picture.
  async clock(b, url) {
    const { page, problems } = await openGame(b, url, game);
    const [x0, y0, x1, y1] = FIRST_FRAME[0][1];
    const PICTURES = 300, SECONDS = 30, CIRCLE = 150, TURN_STEPS = 24;
    const seen = page.evaluate((x0, y0, w, h, pictures, seconds) => new Promise(resolve => {
      const context = document.getElementById('screen').getContext('2d');
      let shown = 0, without = 0, last = AllegroWeb.stats.frames;
      const end = performance.now() + seconds * 1000;
      const look = () => {
        if (AllegroWeb.stats.frames !== last) {
          last = AllegroWeb.stats.frames;
          const d = context.getImageData(x0, y0, w, h).data;
          let clock = false;
          for (let i = 0; i < d.length && !clock; i += 4)
            clock = d[i] === 0 && d[i + 1] === 200 && d[i + 2] === 0;
          shown++;
          if (!clock) without++;
        }
        if (shown >= pictures || performance.now() > end) resolve({ shown, without });
        else requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    }), x0, y0, x1 - x0 + 1, y1 - y0 + 1, PICTURES, SECONDS);
    let done = false;
    seen.finally(() => { done = true; });
    for (let i = 0; !done; i++) {
      const a = 2 * Math.PI * i / TURN_STEPS;
      await moveTo(page, 400 + CIRCLE * Math.cos(a), 300 + CIRCLE * Math.sin(a));
      await sleep(20);
    }
    const { shown, without } = await seen;
    console.log(`${shown} pictures, ${without} of them without the clock`);
    assert(shown >= PICTURES, `only ${shown} pictures in ${SECONDS} s`);
    assert(without === 0, `${without} of ${shown} pictures without the clock`);
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },

  // planetshot: the gun turns to the pointer; a charged shot leaves it.
  async aim_and_fire(b, url) {
    // Planets lie at random and may lie right beside the gun, where they
    // swallow a shot at once: such a world is dealt again.
    const PLANET = [[0, 0, 200], [20, 20, 230]];
    const WAY_OUT = [416, 290, 540, 310];
    const WORLDS = 6;
    let page, problems;
    for (let world = 0; ; world++) {
      assert(world < WORLDS, `no world of ${WORLDS} left the gun's right side clear`);
      ({ page, problems } = await openGame(b, url, game, 1000, 700));
      const way = await grab(page, WAY_OUT);
      let clear = true;
      for (let y = WAY_OUT[1]; y <= WAY_OUT[3] && clear; y++)
        for (let x = WAY_OUT[0]; x <= WAY_OUT[2] && clear; x++)
          clear = !PLANET.some(c => way.at(x, y).join() === c.join());
      if (clear) break;
      await page.close();
      await nextSecond();
    }
    // The barrel's white core, read only inside the disk the gun covers at
    // every turn: a target may lie beside the gun, its white rings in the
    // corners of the gun's 32 pixels. The turned sprite falls short of its
    // rim (planetshot.h's GUN_RIM_RADIUS round GUN_X, GUN_Y) by up to 1.5
    // pixels: its pivot lies half a pixel off the disk's centre, and its
    // pixels are sampled. Inside, the core runs from 2 to 12 pixels out.
    const GUN = [384, 284, 415, 315], GUN_X = 400, GUN_Y = 300, GUN_RIM_RADIUS = 14;
    const COVERED = (GUN_RIM_RADIUS - 2) ** 2;
    const gun = async () => {
      const img = await grab(page, GUN);
      const covered = (x, y) => (x - GUN_X) ** 2 + (y - GUN_Y) ** 2 <= COVERED;
      return centre({ at: (x, y) => covered(x, y) ? img.at(x, y) : [0, 0, 0] }, WHITE, GUN);
    };
    await moveTo(page, 400, 100);
    await waitFor('the gun to point up', 5, async () => { const c = await gun(); return c && c[1] < 295; });
    await moveTo(page, 700, 300);
    await waitFor('the gun to point right', 5, async () => { const c = await gun(); return c && c[0] > 405; });
    // The shot: its pale yellow core, a colour only shots have, to the right
    // of the gun (it leaves at the muzzle, right of the gun's 32 pixels),
    // where none was before. Anywhere on that side: a planet may pull it
    // off its line or swallow it soon after.
    const SHOT_CORE = [255, 255, 127];
    const SHOT_BOX = [GUN[2] + 1, 0, 799, 599];
    const shotAt = (img, x, y) => img.at(x, y).join() === SHOT_CORE.join();
    // A press on a busy page may come and go between two of the game's
    // steps, as a player's too-quick click does: up to three presses, as a
    // player would try again; a game that never fires fails all three.
    const PRESSES = 3;
    let fired = false;
    for (let press = 0; press < PRESSES && !fired; press++) {
      const before = await grab(page, SHOT_BOX);
      // Half a charge (a full one takes about 0.7 s): a shot slow enough
      // to be seen on its way.
      await page.mouse.down();
      await sleep(350);
      await page.mouse.up();
      fired = await waitFor('a shot to leave the gun', 5, async () => {
        const now = await grab(page, SHOT_BOX);
        for (let y = SHOT_BOX[1]; y <= SHOT_BOX[3]; y++)
          for (let x = SHOT_BOX[0]; x <= SHOT_BOX[2]; x++)
            if (shotAt(now, x, y) && !shotAt(before, x, y)) return true;
        return false;
      }, 10).then(() => true, () => false);
    }
    assert(fired, `no shot left the gun in ${PRESSES} presses`);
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

// Touch play (touch.mjs runs it): no controls of its own, the clock kept
// clear (its table's text); the finger is the pointer with the left button.
const same = (a, b) => a.join() === b.join();
export const touch = {
  checks: {
    // planetshot: the finger is the pointer with the left button: the gun
    // turns to it, holding charges (the bar over the gun grows), lifting
    // fires; a tap shorter than a frame fires too.
    async fire(b, url, t) {
      const PLANET = [[0, 0, 200], [20, 20, 230]], WAY_OUT = [416, 250, 560, 350];
      let opened;
      for (let world = 0; ; world++) {
        assert(world < 6, 'no world of 6 left the gun and its right side clear');
        opened = await t.open(b, url);
        const way = await grab(opened.page, WAY_OUT);
        let clear = true;
        for (let y = WAY_OUT[1]; y <= WAY_OUT[3] && clear; y++)
          for (let x = WAY_OUT[0]; x <= WAY_OUT[2] && clear; x++) clear = !PLANET.some(c => same(way.at(x, y), c));
        // Nor a target's red rings by the gun or its bar: its white ones
        // would be taken for the gun's.
        const NEAR_GUN = [370, 270, 430, 330];
        const near = await grab(opened.page, NEAR_GUN);
        for (let y = NEAR_GUN[1]; y <= NEAR_GUN[3] && clear; y++)
          for (let x = NEAR_GUN[0]; x <= NEAR_GUN[2] && clear; x++) clear = !same(near.at(x, y), RED);
        if (clear) break;
        await opened.page.close();
        await nextSecond();
      }
      const { page, problems, fingers } = opened;
      const GUN = [384, 284, 415, 315], CHARGE_ROW = [370, 280, 430, 280];
      const gun = async () => centre(await grab(page, GUN), WHITE, GUN);
      const charge = async () => count(await grab(page, CHARGE_ROW), CHARGE_ROW, RED);
      const SHOT_CORE = [255, 255, 127], SHOT_BOX = [GUN[2] + 1, 200, 799, 400];
      const shots = async () => count(await grab(page, SHOT_BOX), SHOT_BOX, SHOT_CORE);
      const [fx, fy] = await pagePoint(page, 700, 300);
      const id = await fingers.start(fx, fy);
      await waitFor('the gun to point at the finger', 5, async () => { const c = await gun(); return c && c[0] > 405 && Math.abs(c[1] - 300) < 3; });
      // Held past a long press (about 0.5 s): the charge bar grows to full
      // (500, drawn 25 px to each side) in 0.71 s.
      const FULL = 49;
      const bar = await waitFor('the charge bar to grow to full while the finger is held', 5, async () => { const n = await charge(); return n >= FULL && n; });
      assert(await shots() === 0, 'a shot before the finger lifted');
      await fingers.end(id);
      await waitFor('a shot to leave the gun', 5, async () => (await shots()) > 0, 10);
      console.log(`held: the charge bar grew to ${bar} pixels; lifted: a shot left the gun`);
      // The shot flies off or is swallowed; then a tap of no time at all.
      await waitFor('the first shot to go', 10, async () => (await shots()) === 0 && (await charge()) === 0, 50);
      await fingers.tap(fx, fy);
      await waitFor('a tap to fire a shot', 5, async () => (await shots()) > 0, 10);
      t.problemsCheck(problems);
    },
  },
  // The screenshot: a finger aiming the gun.
  async pose(page, fingers) {
    await sleep(1500);
    await fingers.start(...await pagePoint(page, 650, 220));
    await sleep(300);
  },
};
