// The game library's web layer on the page's own thread: the game's screen
// copied to a canvas once per browser frame, whole (as the game last
// rested between frames, or the screen itself for a game that does not
// rest between them), and the browser's key and pointer events put in the
// queue the library's input thread reads (webinput.c). The page calls
// AllegroWeb.attach(canvas) before the game starts; the rest is called by
// the library's drivers.
'use strict';
var AllegroWeb = (function () {
  const EVENT_KEY_DOWN = 1, EVENT_KEY_UP = 2, EVENT_MOUSE_MOVE = 3;
  const EVENT_BUTTON_DOWN = 4, EVENT_BUTTON_UP = 5, EVENT_WHEEL = 6;
  const EVENT_INTS = 4;
  // The browser's buttons (0 left, 1 middle, 2 right) as the library's.
  const BUTTONS = { 0: 0, 2: 1, 1: 2 };
  const OPAQUE = 0xff000000;
  // The graphics driver's counts (webgfx.c): copies to the screen so far, and
  // how many there were when the game last rested; writes of the screen and
  // of the shown picture (odd while one lasts); the shown picture's changes.
  const PRESENT_COPIES = 0, PRESENT_COPIES_AT_REST = 1, PRESENT_SCREEN_WRITES = 2;
  const PRESENT_SHOWN_WRITES = 3, PRESENT_SHOWN_CHANGES = 4, PRESENT_INTS = 5;
  // Reads of a picture that the game wrote meanwhile, at most, before one
  // torn picture is shown all the same.
  const READS = 3;
  // A game that copied to the screen this often since its last rest, or
  // once this long ago, does not rest between frames.
  const UNRESTED_COPIES = 2, UNRESTED_MS = 1000;

  let canvas = null, context = null, image = null, pixels = null;
  let source = null, shown = null, present = null, depth = 0, width = 0, height = 0;
  let copiesSeen = -1, copiesSeenAt = 0;
  let events = null, queueBase = 0, queueSize = 0, headIndex = 0, tailIndex = 0;
  let scancodes = new Map();
  const held = new Set();
  const buttonsDown = new Set();
  let lut16 = null;
  let lastSum = -1;
  // The graphics driver's record of the copies that changed the screen's
  // picture (times on the game's thread): how many, and the last `kept`.
  let changeTimes = null, changeCount = null;
  // What the tests and the page read: when the first picture and the last
  // change of it were shown (performance.now()), and how many were shown.
  // picture: of the picture on the canvas, the changes of the screen's
  // picture it has (its tick, for a game that draws one picture a tick) and
  // whether it was read whole.
  // endedAt: when the game closed its screen. game: the times (ms, on the
  // game's own thread) of its first and last frames and of its end, and how
  // many frames it drew, told when its screen closes.
  const stats = { firstFrame: -1, lastChange: -1, frames: 0, ended: false, endedAt: -1, game: null,
                  picture: { changes: 0, whole: true } };

  function push(what, a, b, c) {
    if (!events) return;
    const head = Atomics.load(events, headIndex);
    const next = (head + 1) % queueSize;
    if (next === Atomics.load(events, tailIndex)) return;  // full: dropped
    const at = queueBase + head * EVENT_INTS;
    events[at] = what; events[at + 1] = a; events[at + 2] = b; events[at + 3] = c;
    Atomics.store(events, headIndex, next);
  }

  // Keys and buttons held when the page loses focus are let go.
  function releaseAll() {
    for (const code of held) push(EVENT_KEY_UP, code, 0, 0);
    held.clear();
    for (const b of buttonsDown) push(EVENT_BUTTON_UP, b, 0, 0);
    buttonsDown.clear();
  }

  function character(e) {
    if (e.key.length === 1) return e.key.codePointAt(0);
    return { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 }[e.key] || 0;
  }

  function onKeyDown(e) {
    const scancode = scancodes.get(e.code);
    if (!scancode) return;
    // Game keys stay the game's: no scrolling, no activation of a button.
    e.preventDefault();
    held.add(scancode);
    push(EVENT_KEY_DOWN, scancode, character(e), e.repeat ? 1 : 0);
  }

  function onKeyUp(e) {
    const scancode = scancodes.get(e.code);
    if (!scancode) return;
    e.preventDefault();
    held.delete(scancode);
    push(EVENT_KEY_UP, scancode, 0, 0);
  }

  // The pointer in the screen's pixels, however large the canvas is shown.
  function position(e) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * canvas.width / r.width);
    const y = Math.floor((e.clientY - r.top) * canvas.height / r.height);
    return [x, y];
  }

  function onPointerMove(e) {
    const [x, y] = position(e);
    push(EVENT_MOUSE_MOVE, x, y, 0);
  }

  function onPointerDown(e) {
    canvas.focus();
    if (!(e.button in BUTTONS)) return;
    e.preventDefault();
    canvas.setPointerCapture(e.pointerId);
    onPointerMove(e);
    buttonsDown.add(BUTTONS[e.button]);
    push(EVENT_BUTTON_DOWN, BUTTONS[e.button], 0, 0);
  }

  function onPointerUp(e) {
    if (!(e.button in BUTTONS)) return;
    onPointerMove(e);
    buttonsDown.delete(BUTTONS[e.button]);
    push(EVENT_BUTTON_UP, BUTTONS[e.button], 0, 0);
  }

  function onWheel(e) {
    e.preventDefault();
    if (e.deltaY) push(EVENT_WHEEL, e.deltaY < 0 ? 1 : -1, 0, 0);
  }

  // What to show: the frame the game left as it last rested, unless it
  // does not rest between frames.
  function resting() {
    const copies = Atomics.load(present, PRESENT_COPIES), now = performance.now();
    if (copies !== copiesSeen) { copiesSeen = copies; copiesSeenAt = now; }
    const unrested = copies - Atomics.load(present, PRESENT_COPIES_AT_REST);
    return unrested < UNRESTED_COPIES && !(unrested > 0 && now - copiesSeenAt > UNRESTED_MS);
  }

  // One frame: the screen's picture, or the shown one, read whole.
  function show(fromShown) {
    const writes = fromShown ? PRESENT_SHOWN_WRITES : PRESENT_SCREEN_WRITES;
    for (let attempt = 1; ; attempt++) {
      const before = Atomics.load(present, writes);
      const changes = fromShown ? Atomics.load(present, PRESENT_SHOWN_CHANGES) : Atomics.load(changeCount, 0);
      const sum = read(fromShown ? shown : source);
      const whole = before % 2 === 0 && Atomics.load(present, writes) === before;
      if (whole || attempt === READS) {
        put(sum);
        stats.picture = { changes, whole };
        return;
      }
    }
  }

  // The screen's pixels (or those of `from`), at 16 or 32 bits, as the
  // canvas's RGBA: put on the canvas as they are.
  function copy(from = source) { put(read(from)); }

  // Reads the pixels of `from` into the canvas's image; returns their sum.
  function read(from) {
    const n = width * height;
    let sum = 0;
    if (depth === 32) {
      for (let i = 0; i < n; i++) {
        const p = from[i];
        sum = (sum + p) | 0;
        pixels[i] = OPAQUE | ((p & 0xff) << 16) | (p & 0xff00) | ((p >>> 16) & 0xff);
      }
    } else {
      for (let i = 0; i < n; i++) {
        const p = from[i];
        sum = (sum + p) | 0;
        pixels[i] = lut16[p];
      }
    }
    return sum;
  }

  function put(sum) {
    context.putImageData(image, 0, 0);
    const now = performance.now();
    if (sum !== 0 && stats.firstFrame < 0) {
      stats.firstFrame = now;
      performance.mark('game-first-frame');
    }
    if (sum !== lastSum) {
      stats.lastChange = now;
      stats.frames++;
      lastSum = sum;
    }
  }

  function frame() {
    if (source) show(resting());
    if (!stats.ended) requestAnimationFrame(frame);
  }

  function makeLut16() {
    lut16 = new Uint32Array(65536);
    for (let p = 0; p < 65536; p++) {
      const r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
      lut16[p] = OPAQUE | (((b << 3) | (b >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((r << 3) | (r >> 2));
    }
  }

  return {
    stats,
    attach(c) {
      canvas = c;
      context = canvas.getContext('2d', { alpha: false });
      canvas.tabIndex = 0;
      canvas.style.cursor = 'none';
      canvas.addEventListener('keydown', onKeyDown);
      canvas.addEventListener('keyup', onKeyUp);
      canvas.addEventListener('blur', releaseAll);
      window.addEventListener('blur', releaseAll);
      document.addEventListener('visibilitychange', () => { if (document.hidden) releaseAll(); });
      canvas.addEventListener('pointermove', onPointerMove);
      canvas.addEventListener('pointerdown', onPointerDown);
      canvas.addEventListener('pointerup', onPointerUp);
      canvas.addEventListener('wheel', onWheel, { passive: false });
      canvas.addEventListener('contextmenu', e => e.preventDefault());
      requestAnimationFrame(frame);
    },
    // From the graphics driver: the screen's memory and shape.
    screen(buffer, address, w, h, bits, pitch, times, kept, count, shownAddress, presentAddress) {
      changeTimes = new Float64Array(buffer, times, kept);
      changeCount = new Int32Array(buffer, count, 1);
      present = new Int32Array(buffer, presentAddress, PRESENT_INTS);
      copiesSeen = -1;
      width = w; height = h; depth = bits;
      canvas.width = w; canvas.height = h;
      image = context.createImageData(w, h);
      pixels = new Uint32Array(image.data.buffer);
      if (bits === 32) {
        source = new Uint32Array(buffer, address, pitch / 4 * h);
        shown = new Uint32Array(buffer, shownAddress, pitch / 4 * h);
      } else {
        source = new Uint16Array(buffer, address, pitch / 2 * h);
        shown = new Uint16Array(buffer, shownAddress, pitch / 2 * h);
        if (!lut16) makeLut16();
      }
      canvas.dispatchEvent(new Event('allegro-screen'));
    },
    // The screen is about to go: its last picture, whole as the game ends,
    // stays on the canvas.
    screenClosed(first, last, end, frames) {
      stats.game = { first, last, end, frames };
      if (stats.endedAt < 0) stats.endedAt = performance.now();
      if (source) copy();
      source = null;
    },
    // The changes of the screen's picture so far: how many, and the times
    // (ms, on the game's thread) of those with an index from `from` on, as
    // far back as the driver keeps them.
    changes(from = 0) {
      if (!changeCount) return { count: 0, from: 0, times: [] };
      const count = Atomics.load(changeCount, 0), kept = changeTimes.length;
      const first = Math.max(from, count - kept + 1, 0);
      const times = [];
      for (let i = first; i < count; i++) times.push(changeTimes[i % kept]);
      return { count, from: first, times };
    },
    // Events not yet read by the library's input thread.
    pending() {
      return events ? (Atomics.load(events, headIndex) - Atomics.load(events, tailIndex) + queueSize) % queueSize : -1;
    },
    pointer(visible) { canvas.style.cursor = visible ? 'default' : 'none'; },
    keys(table) {
      scancodes = new Map(table.split(';').filter(Boolean).map(s => {
        const [code, n] = s.split('=');
        return [code, Number(n)];
      }));
    },
    queue(buffer, address, size, head, tail) {
      if (!buffer) { events = null; return; }
      events = new Int32Array(buffer);
      queueBase = address / 4; queueSize = size; headIndex = head / 4; tailIndex = tail / 4;
    },
    // From the page once the program has ended.
    end() {
      if (stats.endedAt < 0) stats.endedAt = performance.now();
      stats.ended = true; if (source) copy(); source = null; },
  };
})();
