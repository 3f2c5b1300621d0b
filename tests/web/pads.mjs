// The games played with a pad (a scripted one, scripted-pad.mjs: no browser
// driver has a gamepad), seen where a player sees it: the canvas's pixels
// and the game's end. node pads.mjs SITE_DIR GAME CHECK [BROWSER]:
//   play        the game's mapping (its table's gamepad part), the pad
//               connected once the game plays: the bar tells its
//               controls, each control does its job, Start or Back ends
//               the game
//   reading     read once a display frame; a pad of another mapping and
//               other counts gives nothing; one of another mapping with
//               the standard's counts, connected mid-game with Start held,
//               ends the game on that first press
//   held        a button held on a pad that is disconnected is let go
//   fullscreen  Start or Back in fullscreen leaves it and leaves the game
//               playing; out of it, Start ends the game
//   wake_lock   the screen kept on while the game plays on a phone or with
//               a pad, let go when the page hides and the game ends
//               (Chromium)
// Each game's `play` is exported for webkit.mjs, which runs it with the pad
// installed just after the page loads (WebDriver has no script before it).
import { readFileSync } from 'node:fs';
import { runOne, openGame, waitFor, grab, centre, count, emulate, RED, WHITE } from './harness.mjs';
import { assert, sleep } from './checks.mjs';
import { installScriptedPads, pads, BUTTON, AXIS } from './scripted-pad.mjs';
import { gravwingView, readThrust, THRUST } from './games/gravwing.mjs';
import { BODY, BODY_SHOWS } from './games/orbitchase.mjs';
import { lander, turned, READ_SPREAD, outcomeShown } from './games/softland.mjs';

// A table's gamepad help, as the page's bar shows it.
export function padHelp(game) {
  const table = JSON.parse(readFileSync(new URL(`../../${game}/${game}.json`, import.meta.url), 'utf8'));
  return table.controls.filter(row => 'gamepad' in row).map(row => row.gamepad).join(' · ');
}

// What the bar shows: the pad's controls and the keys', or false where
// hidden.
async function bar(page) {
  return page.evaluate(() => {
    const shown = which => {
      const e = document.querySelector('#bar .' + which);
      return Boolean(e) && getComputedStyle(e).display !== 'none' && e.textContent;
    };
    return { pad: shown('pad'), keys: shown('keys') };
  });
}

// Waits for `n` more readings of the pads by the page.
async function readings(page, n, what) {
  const from = await pads(page).reads();
  await waitFor(`${n} readings of the pads (${what})`, 15, async () => (await pads(page).reads()) >= from + n, 20);
}
const SETTLE_READINGS = 20;

async function ends(page, what) {
  await waitFor(`${what} to end the game`, 10, () => page.evaluate(() => AllegroWeb.stats.ended));
}

// The game's page with the scripted pad installed before it loads.
function opener(b, url) {
  return async (game, width = 1000, height = 700, prepare = null) => {
    const { page, problems } = await openGame(b, url, game, width, height, async p => {
      if (prepare) await prepare(p); else await p.setViewport({ width, height });
      await p.evaluateOnNewDocument(installScriptedPads);
    }, { keep: false });
    return { page, clean: async () => assert(problems.length === 0, 'console: ' + problems.join('; ')) };
  };
}

// The bar tells the keys' controls until the pad is seen, then the pad's.
async function barTellsPad(page, game) {
  const help = padHelp(game);
  assert(help.length > 0, `no gamepad help in ${game}'s table`);
  await waitFor('the bar to tell the pad\'s controls', 5, async () => {
    const b = await bar(page);
    return b.pad === help && !b.keys;
  });
}
async function barTellsKeys(page) {
  const b = await bar(page);
  assert(b.keys && !b.pad, `the bar tells ${JSON.stringify(b)} with no pad`);
}

// The red pixels' centre in a box about (x, y), within `slack` of it.
async function ringAt(page, x, y, slack = 2) {
  const box = [x - 30, y - 30, x + 30, y + 30];
  const c = centre(await grab(page, box), RED, box);
  return c && Math.abs(c[0] - x) <= slack && Math.abs(c[1] - y) <= slack;
}

const GREEN = [0, 255, 0];
const stickAt = (x, y) => ({ axes: { [AXIS.RightX]: x, [AXIS.RightY]: y } });
const rest = { axes: { 0: 0, 1: 0, 2: 0, 3: 0 }, buttons: Object.fromEntries(Object.values(BUTTON).map(n => [n, 0])) };

// gravwing's aims and shots on `page`, then Start ending it.
async function gravwingAims(page) {
  const REACH = 150, X = 400, Y = 300;
  const pad = pads(page);
  await pad.install();
  await barTellsKeys(page);
  await pad.connect(0);
  await barTellsPad(page, 'gravwing');
  for (const [what, x, y] of [['right', 1, 0], ['up and left', -0.6, -0.6], ['down, half pushed', 0, 0.4]]) {
    await pad.set(0, stickAt(x, y));
    const n = Math.hypot(x, y), at = [Math.round(X + REACH * x / n), Math.round(Y + REACH * y / n)];
    await waitFor(`the ring ${REACH} px ${what} of the ship, at ${at}`, 5, () => ringAt(page, ...at), 50);
  }
  // Barely off its rest: the ring stays.
  await pad.set(0, stickAt(0.15, 0));
  await readings(page, SETTLE_READINGS, 'the stick in its dead zone');
  assert(await ringAt(page, X, Y + REACH), 'a stick in its dead zone moved the ring');
  for (const [what, button, way] of [['the right trigger', BUTTON.RightTrigger, 1], ['A', BUTTON.A, -1]]) {
    await pad.set(0, stickAt(0, way));
    await waitFor(`the ring ${way > 0 ? 'below' : 'above'} the ship`, 5, () => ringAt(page, X, Y + way * REACH), 50);
    await pad.set(0, stickAt(0, 0));
    const box = way > 0 ? [X - 40, Y + 10, X + 40, Y + REACH + 20] : [X - 40, Y - REACH - 20, X + 40, Y - 10];
    const bullets = async () => count(await grab(page, box), box, GREEN);
    const before = await bullets();
    await pad.set(0, { buttons: { [button]: 1 } });
    await waitFor(`${what} to fire towards the ring`, 5, async () => (await bullets()) >= before + 5, 20);
    await pad.set(0, { buttons: { [button]: 0 } });
  }
  await pad.set(0, { buttons: { [BUTTON.Start]: 1 } });
  await ends(page, 'Start');
}

// gravwing's thrust by the left stick and the d-pad, each in worlds of its
// own.
async function gravwingThrusts(open) {
  // The thrust, read as the keys' is (games/gravwing.mjs): the velocity
  // changed its way beyond the wells' pull by at least half of what the
  // thrust alone gives, and by more than across. Worlds that the
  // reading cannot use are dealt again.
  const WORLDS = 50, MIN_SHARE = 0.5;
  for (const [what, press, axis, sign] of [
    ['the left stick up', { axes: { [AXIS.LeftY]: -1 } }, 'y', -1],
    ['the d-pad right', { buttons: { [BUTTON.DpadRight]: 1 } }, 'x', 1]]) {
    const across = axis === 'x' ? 'y' : 'x';
    for (let world = 1; ; world++) {
      assert(world <= WORLDS, `${what}: no world of ${WORLDS} kept the ship and its path in view`);
      const opened = await open('gravwing');
      const p = pads(opened.page);
      await p.install();
      // The ring off the ship, so that red at the centre is the ship.
      await p.connect(0, { press: stickAt(0.7, 0.7) });
      await waitFor('the ring to leave the ship', 5, () => ringAt(opened.page, 506, 406), 50);
      await p.set(0, rest);
      const r = await readThrust(opened.page, () => p.set(0, press), () => p.set(0, rest));
      await opened.clean();
      await opened.page.close();
      if (r.lost) {
        console.log(`${what}: ${r.lost} (world ${world}), dealt again`);
        await sleep(1100);  // the world is drawn from the clock's second
        continue;
      }
      const alone = THRUST * r.held;
      console.log(`${what}: the ship's velocity changed by ${r.pushed.x.toFixed(2)}, ${r.pushed.y.toFixed(2)} ` +
        `units a tick beyond the wells' pull (the thrust alone: ${(sign * alone).toFixed(2)} along ${axis})`);
      assert(sign * r.pushed[axis] >= MIN_SHARE * alone, `${what} did not push the ship its way along ${axis}`);
      assert(Math.abs(r.pushed[across]) < sign * r.pushed[axis], `${what} pushed the ship across more than along ${axis}`);
      break;
    }
  }
}

// Each game's play with a pad. `open(game, w, h)` gives {page, clean};
// `options.thrust`: gravwing's thrust read too (a look a tick: not over
// WebDriver).
export const PLAY = {
  // gravwing: the right stick places the ring 150 px from the ship in its
  // direction (a push in the dead zone leaves it), the right trigger and A
  // fire towards it, the left stick and the d-pad thrust, Start ends.
  async gravwing(open, { thrust = true } = {}) {
    // A well may take the ship while it aims and fires: only then is that
    // world dealt again, as the thrust's are; any other failure stands.
    const AIM_WORLDS = 3;
    for (let world = 1; ; world++) {
      const { page, clean } = await open('gravwing');
      try {
        await gravwingAims(page);
      } catch (e) {
        const view = await gravwingView(page).catch(() => null);
        if (!view || view.ship || world >= AIM_WORLDS) throw e;
        console.log(`the ship was lost in a well as it aimed (world ${world}), dealt again`);
        await page.close();
        await sleep(1100);  // the world is drawn from the clock's second
        continue;
      }
      await clean();
      break;
    }
    if (thrust) await gravwingThrusts(open);
  },


  // planetshot: either stick aims the gun; A or the right trigger held
  // charges (the bar over the gun grows to full) and let go fires; a
  // trigger pulled less than half does nothing; Back ends.
  async planetshot(open) {
    const PLANET = [[0, 0, 200], [20, 20, 230]], WAY_OUT = [416, 250, 560, 350], NEAR_GUN = [370, 270, 430, 330];
    const same = (a, b) => a.join() === b.join();
    let opened;
    // Planets and targets lie at random: a world with one by the gun or on
    // its right is dealt again (in the next second, which seeds it).
    for (let world = 0; ; world++) {
      assert(world < 6, 'no world of 6 left the gun and its right side clear');
      opened = await open('planetshot');
      const way = await grab(opened.page, WAY_OUT), near = await grab(opened.page, NEAR_GUN);
      let clear = true;
      for (let y = WAY_OUT[1]; y <= WAY_OUT[3] && clear; y++)
        for (let x = WAY_OUT[0]; x <= WAY_OUT[2] && clear; x++) clear = !PLANET.some(c => same(way.at(x, y), c));
      for (let y = NEAR_GUN[1]; y <= NEAR_GUN[3] && clear; y++)
        for (let x = NEAR_GUN[0]; x <= NEAR_GUN[2] && clear; x++) clear = !same(near.at(x, y), RED);
      if (clear) break;
      await opened.page.close();
      await sleep(1100);
    }
    const { page, clean } = opened;
    const pad = pads(page);
    await pad.install();
    await pad.connect(0);
    await barTellsPad(page, 'planetshot');
    const GUN = [384, 284, 415, 315], CHARGE_ROW = [370, 280, 430, 280], FULL = 49;
    const gun = async () => centre(await grab(page, GUN), WHITE, GUN);
    const charge = async () => count(await grab(page, CHARGE_ROW), CHARGE_ROW, RED);
    const SHOT_CORE = [255, 255, 127], SHOT_BOX = [GUN[2] + 1, 200, 799, 400];
    const shots = async () => count(await grab(page, SHOT_BOX), SHOT_BOX, SHOT_CORE);
    for (const [what, press, points] of [
      ['the left stick up', { axes: { [AXIS.LeftY]: -1 } }, c => c[1] < 295],
      ['the right stick right', { axes: { [AXIS.RightX]: 1 } }, c => c[0] > 405 && Math.abs(c[1] - 300) < 3]]) {
      await pad.set(0, press);
      await waitFor(`${what} to turn the gun its way`, 5, async () => { const c = await gun(); return c && points(c); });
      await pad.set(0, rest);
    }
    for (const [what, button] of [['A', BUTTON.A], ['the right trigger', BUTTON.RightTrigger]]) {
      await waitFor('no shot and no charge', 10, async () => (await shots()) === 0 && (await charge()) === 0, 50);
      await pad.set(0, { buttons: { [button]: 1 } });
      const bar = await waitFor(`the charge bar to grow to full while ${what} is held`, 5, async () => { const n = await charge(); return n >= FULL && n; });
      assert(await shots() === 0, `a shot before ${what} was let go`);
      await pad.set(0, { buttons: { [button]: 0 } });
      await waitFor(`a shot to leave the gun as ${what} is let go`, 5, async () => (await shots()) > 0, 10);
      console.log(`${what}: the charge bar grew to ${bar} pixels; let go, a shot left the gun`);
    }
    await waitFor('no shot and no charge', 10, async () => (await shots()) === 0 && (await charge()) === 0, 50);
    await pad.set(0, { buttons: { [BUTTON.RightTrigger]: 0.3 } });
    await readings(page, SETTLE_READINGS, 'the trigger pulled less than half');
    assert(await charge() === 0, 'a trigger pulled less than half charged the gun');
    await pad.set(0, rest);
    await pad.set(0, { buttons: { [BUTTON.Back]: 1 } });
    await ends(page, 'Back');
    await clean();
  },

  // orbitchase: the left stick places the pointer (its white cross) 80 px
  // from the body in the stick's direction, so it pulls the body its way,
  // wherever the body is; Start ends.
  async orbitchase(open) {
    const { page, clean } = await open('orbitchase');
    const pad = pads(page);
    await pad.install();
    await pad.connect(0);
    await barTellsPad(page, 'orbitchase');
    const SCREEN = [0, 0, 639, 479];
    const where = async () => centre(await grab(page, SCREEN), BODY, SCREEN);
    // The cross is placed about the body before a tick moves it, up to a
    // few pixels: within SLACK of the point 80 px from the body drawn.
    // Each way turned from the body's way to the screen's middle, so that
    // the cross stays on screen; not that way itself, where a pointer at
    // rest in the middle may lie.
    const REACH = 80, SLACK = 8;
    for (const [what, turn, push] of [['45° left of the middle', -Math.PI / 4, 1],
                                      ['45° right of it, half pushed', Math.PI / 4, 0.5],
                                      ['30° right of it', Math.PI / 6, 1]]) {
      let last = null;
      await waitFor(`the cross ${REACH} px from the body ${what}`, 5, async () => {
        const img = await grab(page, SCREEN);
        const body = centre(img, BODY, SCREEN);
        if (!body) return false;
        const a = Math.atan2(240 - body[1], 320 - body[0]) + turn;
        await pad.set(0, { axes: { [AXIS.LeftX]: push * Math.cos(a), [AXIS.LeftY]: push * Math.sin(a) } });
        const want = [body[0] + REACH * Math.cos(a), body[1] + REACH * Math.sin(a)];
        const box = [Math.round(want[0]) - 15, Math.round(want[1]) - 15, Math.round(want[0]) + 15, Math.round(want[1]) + 15];
        const cross = centre(img, WHITE, box);
        last = { body, want, cross };
        return cross && Math.hypot(cross[0] - want[0], cross[1] - want[1]) <= SLACK;
      }, 20).catch(e => { throw new Error(`${e.message}: ${JSON.stringify(last)}`); });
    }
    await pad.set(0, rest);
    const PUSH = 0.9, ALONG = 60;
    for (const what of ['towards the far corner', 'back again']) {
      const start = await waitFor('the player body', BODY_SHOWS, where, 50);
      const target = [start[0] < 320 ? 560 : 80, start[1] < 240 ? 400 : 80];
      const d = Math.hypot(target[0] - start[0], target[1] - start[1]);
      const way = [(target[0] - start[0]) / d, (target[1] - start[1]) / d];
      await pad.set(0, { axes: { [AXIS.LeftX]: PUSH * way[0], [AXIS.LeftY]: PUSH * way[1] } });
      const moved = await waitFor(`the stick to pull the body ${ALONG} px its way (${what})`, 15, async () => {
        const p = await where();
        const along = p && (p[0] - start[0]) * way[0] + (p[1] - start[1]) * way[1];
        return along >= ALONG && along;
      }, 50);
      await pad.set(0, rest);
      console.log(`${what}: the body moved ${moved.toFixed(0)} px the stick's way`);
    }
    await pad.set(0, { buttons: { [BUTTON.Start]: 1 } });
    await ends(page, 'Start');
    await clean();
  },

  // softland: the pad seen from its first reading (no event); any button
  // starts the next flight; the left stick right turns the lander
  // clockwise, the d-pad left the other way; A held is the engine; Start
  // ends.
  async softland(open) {
    const { page, clean } = await open('softland', 900, 700);
    const pad = pads(page);
    await pad.install();
    await pad.connect(0, { announce: false });
    await barTellsPad(page, 'softland');
    // An outcome's message, dismissed by `button` (held on with `hold`).
    const nextFlight = async (button, hold = false) => {
      await waitFor('an outcome message', 15, () => outcomeShown(page), 50);
      await waitFor('the next flight', 15, async () => {
        await pad.set(0, { buttons: { [button]: 1 } });
        const gone = await waitFor('', 0.5, async () => !(await outcomeShown(page)), 50).catch(() => false);
        if (!gone || !hold) await pad.set(0, { buttons: { [button]: 0 } });
        return gone;
      });
    };
    // Buttons that are Space: each dismisses an outcome; so do others
    // while the turns are read.
    for (const button of [BUTTON.B, BUTTON.RightTrigger]) await nextFlight(button);
    const DISMISS = [BUTTON.X, BUTTON.Y, BUTTON.LeftShoulder, BUTTON.DpadDown];
    let dismissals = 2;
    for (const [what, press, sign] of [['the left stick right', { axes: { [AXIS.LeftX]: 0.9 } }, 1],
                                       ['the d-pad left', { buttons: { [BUTTON.DpadLeft]: 1 } }, -1]]) {
      let done = false;
      for (let flight = 1; flight <= 4 && !done; flight++) {
        const looks = [];
        await waitFor('a whole lander in flight', 20, async () => {
          if (await outcomeShown(page)) { await nextFlight(DISMISS[dismissals++ % DISMISS.length]); looks.length = 0; return false; }
          const l = await lander(page);
          if (l && l.heading !== null) looks.push(l);
          return looks.length >= 2;
        }, 10);
        const [l0, l1] = looks;
        assert(Math.abs(turned(l1.heading, l0.heading)) < READ_SPREAD, 'the heading moved with the pad at rest');
        await pad.set(0, press);
        const way = await waitFor(`${what} to turn the lander`, 10, async () => {
          const l = await lander(page);
          if (l && l.heading !== null) {
            const t = turned(l.heading, l0.heading);
            if (Math.abs(t) >= 0.4 && Math.abs(t) <= 2.5) return Math.sign(t);
          }
          return (await outcomeShown(page)) && 'ended';
        }, 20);
        await pad.set(0, rest);
        if (way === 'ended') { console.log(`${what}: the flight ended first, again`); continue; }
        assert(way === sign, `${what} turned the lander the wrong way`);
        done = true;
      }
      assert(done, `${what}: no flight to test it in`);
    }
    // The engine: A held from the flight's start lifts the lander or
    // pushes it sideways as no flight without it goes (games/softland.mjs).
    const START_BOTTOM = 20, START_X = 320, MAX_DRIFT = 100;
    await nextFlight(BUTTON.A, true);
    await waitFor('A, the engine, to lift or push the lander', 10, async () => {
      if (await outcomeShown(page)) throw new Error('the flight with the engine on ended first');
      const l = await lander(page);
      return l === null || l.bottom <= START_BOTTOM - 4 || (Math.abs(l.cx - START_X) > MAX_DRIFT && l.bottom < 100);
    }, 20);
    await pad.set(0, rest);
    console.log(`${dismissals} outcomes dismissed by the pad's buttons`);
    await pad.set(0, { buttons: { [BUTTON.Start]: 1 } });
    await ends(page, 'Start');
    await clean();
  },
};

// planetshot's charge bar, over the gun.
const CHARGE_ROW = [370, 280, 430, 280], FULL_CHARGE = 49;
const charge = async page => count(await grab(page, CHARGE_ROW), CHARGE_ROW, RED);

const CHECKS = {
  play: (b, url, game) => PLAY[game](opener(b, url)),

  async reading(b, url, game) {
    const { page, clean } = await opener(b, url)(game);
    const pad = pads(page);
    // Readings against display frames, counted in the page over the same
    // frames.
    await pad.connect(0);
    const FRAMES = 60;
    const { frames, reads } = await page.evaluate(n => new Promise(resolve => {
      const from = window.testPads.reads;
      let frames = 0;
      const frame = () => { if (++frames < n) requestAnimationFrame(frame); else resolve({ frames, reads: window.testPads.reads - from }); };
      requestAnimationFrame(frame);
    }), FRAMES);
    console.log(`${reads} readings in ${frames} display frames`);
    assert(reads > 0, 'the pads were not read');
    assert(reads <= frames + 1, `${reads} readings in ${frames} display frames`);
    await pad.disconnect(0);
    // Another mapping with other counts: its "Start" and "Back" do nothing.
    await pad.connect(1, { mapping: '', buttons: 11, axes: 8,
                           press: { buttons: { [BUTTON.Back]: 1, [BUTTON.Start]: 1 }, axes: { 0: 1, 1: 1 } } });
    await readings(page, SETTLE_READINGS, 'a pad of another layout');
    assert(!(await page.evaluate(() => AllegroWeb.stats.ended)), 'a pad of another layout ended the game');
    await pad.disconnect(1);
    // Another mapping with the standard's counts, plugged in with Start
    // held: that first press plays.
    await pad.connect(2, { mapping: '', press: { buttons: { [BUTTON.Start]: 1 } } });
    await ends(page, 'Start held as the pad was plugged in');
    await clean();
  },

  // planetshot: A held charges the gun; the pad disconnected lets it go,
  // which fires and empties the bar. With two pads, the one holding A.
  async held(b, url, game) {
    assert(game === 'planetshot', 'held reads planetshot\'s charge bar');
    const { page, clean } = await opener(b, url)(game);
    const pad = pads(page);
    for (const [what, others] of [['the holding one of two pads', [1]], ['the only pad', []]]) {
      await waitFor('an empty charge bar', 10, async () => (await charge(page)) === 0, 50);
      for (const i of others) await pad.connect(i);
      await pad.connect(0, { press: { buttons: { [BUTTON.A]: 1 } } });
      await waitFor('the charge bar to grow to full while A is held', 5, async () => (await charge(page)) >= FULL_CHARGE);
      await pad.disconnect(0);
      await waitFor(`the charge to go as ${what} is disconnected`, 5, async () => (await charge(page)) === 0, 20);
      await readings(page, SETTLE_READINGS, `${what} disconnected`);
      assert((await charge(page)) === 0, `the gun charged again after ${what} was disconnected`);
      for (const i of others) await pad.disconnect(i);
    }
    await clean();
  },

  async fullscreen(b, url, game) {
    const { page, clean } = await opener(b, url)(game);
    const pad = pads(page);
    await pad.connect(0);
    const ended = () => page.evaluate(() => AllegroWeb.stats.ended);
    for (const [what, button] of [['Start', BUTTON.Start], ['Back', BUTTON.Back]]) {
      await page.click('#fullscreen');
      await waitFor('the page in fullscreen', 5, () => page.evaluate(() => Boolean(document.fullscreenElement)));
      await pad.set(0, { buttons: { [button]: 1 } });
      await waitFor(`${what} to leave fullscreen`, 5, () => page.evaluate(() => !document.fullscreenElement));
      await readings(page, SETTLE_READINGS, `${what} held out of fullscreen`);
      assert(!(await ended()), `${what} in fullscreen ended the game`);
      await pad.set(0, { buttons: { [button]: 0 } });
      await readings(page, 2, `${what} let go`);
    }
    await pad.set(0, { buttons: { [BUTTON.Start]: 1 } });
    await ends(page, 'Start out of fullscreen');
    await clean();
  },

  // Chromium: the page's wake locks, watched as it asks for them.
  async wake_lock(b, url, game) {
    const WATCH = () => {
      window.testLocks = [];
      const request = WakeLock.prototype.request;
      WakeLock.prototype.request = function (type) {
        return request.call(this, type).then(lock => { window.testLocks.push(lock); return lock; });
      };
    };
    const held = page => page.evaluate(() => window.testLocks.filter(l => !l.released).length);
    const asked = page => page.evaluate(() => window.testLocks.length);
    for (const [what, device, padFirst] of [['a desktop, no pad', null, false], ['a desktop with a pad', null, true],
                                             ['a phone', 'phone', false]]) {
      const open = opener(b, url);
      const { page, clean } = await open(game, 1000, 700, async p => {
        if (device) await emulate(p, device); else await p.setViewport({ width: 1000, height: 700 });
        await p.evaluateOnNewDocument(WATCH);
      });
      const pad = pads(page);
      if (padFirst) await pad.connect(0);
      if (!device && !padFirst) {
        await readings(page, SETTLE_READINGS, what);
        assert((await asked(page)) === 0, `${what}: a wake lock asked for`);
        await page.close();
        continue;
      }
      await waitFor(`${what}: a wake lock held while the game plays`, 5, async () => (await held(page)) === 1);
      if (device) {
        // Another tab in front hides the page: the lock goes, and comes
        // back as the page shows again.
        const other = await b.newPage();
        await other.bringToFront();
        await waitFor('the page to be hidden', 5, () => page.evaluate(() => document.hidden));
        await waitFor(`${what}: the lock let go while the page is hidden`, 5, async () => (await held(page)) === 0);
        await other.close();
        await page.bringToFront();
        await waitFor(`${what}: the lock asked for again as the page shows`, 5, async () => (await held(page)) === 1);
        await pad.connect(0);
      }
      await pad.set(0, { buttons: { [BUTTON.Start]: 1 } });
      await ends(page, 'Start');
      await waitFor(`${what}: the lock let go at the game's end`, 5, async () => (await held(page)) === 0);
      console.log(`${what}: ${await asked(page)} wake locks asked for, all let go at the end`);
      await clean();
      await page.close();
    }
  },
};

if (import.meta.url === `file://${process.argv[1]}`) {
  const [site, game, check, browserName = 'chromium'] = process.argv.slice(2);
  await runOne(site, browserName, `${game} pad ${check} (${browserName})`, async (browser, url) => {
    assert(CHECKS[check], `no check ${check}`);
    assert(PLAY[game], `no game ${game}`);
    await CHECKS[check](browser, url, game);
  });
}
