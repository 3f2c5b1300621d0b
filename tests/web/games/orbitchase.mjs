// orbitchase's own web checks: its body pulled towards the pointer.
import { openGame, grab, waitFor, FIRST_FRAME as FIRST_FRAMES } from '../harness.mjs';
import {
  assert, centre, commonChecks, moveTo
} from '../checks.mjs';

const game = 'orbitchase';
// What the game's first picture shows, where (the same facts as the
// window tests: colours in their places).
const FIRST_FRAME = FIRST_FRAMES.orbitchase;
// The player's body, and how long it may stay out of sight (under the score
// box or beyond an edge) before a test takes it as not drawn.
export const BODY = [77, 148, 255];
export const BODY_SHOWS = 10;

export const checks = {
  ...commonChecks(game, FIRST_FRAME),

  // orbitchase: the player's body is pulled towards the pointer.
  async pull(b, url) {
    const { page, problems } = await openGame(b, url, game, 900, 700);
    const where = async () => centre(await grab(page), BODY);
    const start = await waitFor('the player body', BODY_SHOWS, where, 50);
    const target = [start[0] < 320 ? 620 : 20, start[1] < 240 ? 460 : 20];
    await moveTo(page, target[0], target[1]);
    const d0 = Math.hypot(start[0] - target[0], start[1] - target[1]);
    await waitFor('the body to come closer to the pointer', 15, async () => {
      const p = await where();
      return p && Math.hypot(p[0] - target[0], p[1] - target[1]) < d0 - 100;
    }, 300);
    assert(problems.length === 0, 'console: ' + problems.join('; '));
  },
};
