// The game library's web layer on the page, whose thread the game shares:
// the game's screen copied to a canvas once per display frame when the game
// drew on it (the game runs only between the page's turns and gives the
// page its thread between two of its frames, so the screen is always
// whole: webgfx.c), the browser's key and pointer events handed to the
// library's input drivers as they arrive (webinput.c), and the game's
// clock, which stands still while the page does (webtimer.c). The page
// calls AllegroWeb.attach(canvas) before the game starts and end() once it
// has ended; the rest is called by the library's drivers, but for the test
// probes at the end.
'use strict';
var AllegroWeb = (function () {
  // The browser's buttons (0 left, 1 middle, 2 right) as the library's.
  const BUTTONS = { 0: 0, 2: 1, 1: 2 };
  const OPAQUE = 0xff000000;

  let canvas = null, context = null, image = null, pixels = null;
  let source = null, depth = 0, width = 0, height = 0;
  // The lines of the screen the game has written (webgfx.c), and how many
  // it had when the canvas last got its picture.
  let screenWrites = null, writesShown = -1;
  // Whether the library takes the page's events (from its start to its end).
  let listening = false;
  let scancodes = new Map();
  const held = new Set();
  const buttonsDown = new Set();
  let lut16 = null;
  // The game has ended (end()): the canvas keeps its last picture; and
  // whether a picture of it (not all black) has reached the canvas.
  let ended = false, shown = false;

  // The library's input functions (webinput.c), called only while it
  // takes the page's events.
  function key(scancode, character, down) { if (listening) Module._allegro_web_key(scancode, character, down); }
  function pointerAt(x, y) { if (listening) Module._allegro_web_pointer(x, y); }
  function button(which, down) { if (listening) Module._allegro_web_button(which, down); }
  function wheel(steps) { if (listening) Module._allegro_web_wheel(steps); }

  // Keys and buttons held when the page loses focus or is hidden are let
  // go.
  function releaseAll() {
    for (const code of held) key(code, 0, 0);
    held.clear();
    for (const b of buttonsDown) button(b, 0);
    buttonsDown.clear();
  }

  // The character a key types: the event's when it is one, else that of
  // the keys that type a control character (by code, so that the page's
  // own controls, which have no event, type it too).
  const CONTROL_CHARACTERS = { Space: 32, Enter: 13, NumpadEnter: 13, Escape: 27, Backspace: 8, Tab: 9 };
  const typedBy = code => CONTROL_CHARACTERS[code] || 0;
  function character(e) {
    return e.key.length === 1 ? e.key.codePointAt(0) : typedBy(e.code);
  }

  // A key by its KeyboardEvent.code pressed or let go, from the keyboard
  // or the page's controls: false for a code the library has no key for.
  function press(code, down, typed = typedBy(code)) {
    const scancode = scancodes.get(code);
    if (!scancode) return false;
    if (down) held.add(scancode); else held.delete(scancode);
    key(scancode, down ? typed : 0, down ? 1 : 0);
    return true;
  }

  function onKeyDown(e) {
    // Game keys stay the game's: no scrolling, no activation of a button.
    if (press(e.code, true, character(e))) e.preventDefault();
  }

  function onKeyUp(e) {
    if (press(e.code, false)) e.preventDefault();
  }

  // The pointer in the screen's pixels, however large the canvas is shown.
  function onPointerMove(e) {
    const r = canvas.getBoundingClientRect();
    pointerAt(Math.floor((e.clientX - r.left) * canvas.width / r.width),
              Math.floor((e.clientY - r.top) * canvas.height / r.height));
  }

  function onPointerDown(e) {
    canvas.focus();
    if (!(e.button in BUTTONS)) return;
    e.preventDefault();
    canvas.setPointerCapture(e.pointerId);
    onPointerMove(e);
    buttonsDown.add(BUTTONS[e.button]);
    button(BUTTONS[e.button], 1);
  }

  function onPointerUp(e) {
    if (!(e.button in BUTTONS)) return;
    onPointerMove(e);
    buttonsDown.delete(BUTTONS[e.button]);
    button(BUTTONS[e.button], 0);
  }

  function onWheel(e) {
    e.preventDefault();
    if (e.deltaY) wheel(e.deltaY < 0 ? 1 : -1);
  }

  // The game's clock (ms): the page's, standing still while the page is
  // hidden, frozen (Page Lifecycle) or kept in the back/forward cache,
  // where no player sees the game. Shown again, the game goes on from
  // where it stood. A page without the focus is not still: it shows.
  let frozen = false, cached = false, stillSince = -1, stoodMs = 0;
  function lifecycle() {
    const still = document.hidden || frozen || cached, now = performance.now();
    if (still && stillSince < 0) stillSince = now;
    else if (!still && stillSince >= 0) { stoodMs += now - stillSince; stillSince = -1; }
  }
  function clock() {
    lifecycle();
    return (stillSince < 0 ? performance.now() : stillSince) - stoodMs;
  }
  function watchLifecycle() {
    document.addEventListener('visibilitychange', lifecycle);
    document.addEventListener('freeze', () => { frozen = true; lifecycle(); });
    document.addEventListener('resume', () => { frozen = false; lifecycle(); });
    window.addEventListener('pagehide', () => { cached = true; lifecycle(); });
    window.addEventListener('pageshow', () => { cached = false; lifecycle(); });
    lifecycle();
  }

  // The screen's pixels, at 16 or 32 bits, as the canvas's RGBA, put on the
  // canvas. The pixels' sum (for the probes and `shown`) is added up as a
  // double and wrapped to 32 bits after: a 32-bit sum that overflows, as a
  // bright picture's does, makes Chromium's compiled loop about three times
  // slower, and this loop is most of the page's own work.
  function copy() {
    const n = width * height;
    let sum = 0;
    if (depth === 32) {
      for (let i = 0; i < n; i++) {
        const p = source[i];
        sum += p;
        pixels[i] = OPAQUE | ((p & 0xff) << 16) | (p & 0xff00) | ((p >>> 16) & 0xff);
      }
    } else {
      for (let i = 0; i < n; i++) {
        const p = source[i];
        sum += p;
        pixels[i] = lut16[p];
      }
    }
    sum |= 0;
    context.putImageData(image, 0, 0);
    writesShown = screenWrites[0];
    if (sum !== 0) shown = true;
    probe.shown(sum);
  }

  function frame() {
    if (source && screenWrites[0] !== writesShown) copy();
    if (!ended) requestAnimationFrame(frame);
  }

  function makeLut16() {
    lut16 = new Uint32Array(65536);
    for (let p = 0; p < 65536; p++) {
      const r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
      lut16[p] = OPAQUE | (((b << 3) | (b >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((r << 3) | (r >> 2));
    }
  }

  // Test probes, read by the web tests and tools/ (the C side's in
  // src/web/webprobe.c); nothing of the game or the page reads them.
  // stats: when the first picture (not all black) and the last change of
  // it were put on the canvas (performance.now(); the first also as the
  // mark game-first-frame), and how many changes were; picture: of the
  // picture on the canvas, the changes of the screen's picture it has (its
  // tick, for a game that draws one picture a tick) and whether it is whole
  // (always: the game gives the page its thread only between frames);
  // ended, endedAt: the game ended, when it closed its screen or ended;
  // game: the times (performance.now()) of its first and last frames and
  // of its end, and how many frames it drew, told when its screen closes.
  // changes(from): the graphics driver's record of the copies that changed
  // the screen's picture: how many, and the times (performance.now()) of
  // those with an index from `from` on, as far back as the driver keeps
  // them.
  const probe = {
    stats: { firstFrame: -1, lastChange: -1, frames: 0, ended: false, endedAt: -1, game: null,
             picture: { changes: 0, whole: true } },
    times: null, count: null, lastSum: -1,
    // A picture put on the canvas; `sum`: of its pixels.
    shown(sum) {
      const stats = probe.stats, now = performance.now();
      stats.picture = { changes: probe.count ? probe.count[0] : 0, whole: true };
      if (sum !== 0 && stats.firstFrame < 0) {
        stats.firstFrame = now;
        performance.mark('game-first-frame');
      }
      if (sum !== probe.lastSum) {
        stats.lastChange = now;
        stats.frames++;
        probe.lastSum = sum;
      }
    },
    ended() {
      if (probe.stats.endedAt < 0) probe.stats.endedAt = performance.now();
      probe.stats.ended = true;
    },
    // From webprobe.c: where its record is, and the game's frames at the
    // screen's end.
    record(buffer, times, kept, count) {
      probe.times = new Float64Array(buffer, times, kept);
      probe.count = new Int32Array(buffer, count, 1);
    },
    closed(first, last, end, frames) {
      probe.stats.game = { first, last, end, frames };
      if (probe.stats.endedAt < 0) probe.stats.endedAt = performance.now();
    },
    changes(from = 0) {
      if (!probe.count) return { count: 0, from: 0, times: [] };
      const count = probe.count[0], kept = probe.times.length;
      const first = Math.max(from, count - kept + 1, 0);
      const times = [];
      for (let i = first; i < count; i++) times.push(probe.times[i % kept]);
      return { count, from: first, times };
    },
  };

  return {
    // The test probes above.
    stats: probe.stats,
    changes: probe.changes,
    probe,
    // For the page's words on a failure: whether the game has shown a
    // picture, and whether it has ended.
    get shown() { return shown; },
    get ended() { return ended; },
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
      watchLifecycle();
      canvas.addEventListener('pointermove', onPointerMove);
      canvas.addEventListener('pointerdown', onPointerDown);
      canvas.addEventListener('pointerup', onPointerUp);
      canvas.addEventListener('wheel', onWheel, { passive: false });
      canvas.addEventListener('contextmenu', e => e.preventDefault());
      requestAnimationFrame(frame);
    },
    // From the graphics driver: the screen's memory and shape, and its
    // count of written lines.
    screen(buffer, address, w, h, bits, pitch, writes) {
      screenWrites = new Int32Array(buffer, writes, 1);
      writesShown = -1;
      width = w; height = h; depth = bits;
      canvas.width = w; canvas.height = h;
      image = context.createImageData(w, h);
      pixels = new Uint32Array(image.data.buffer);
      if (bits === 32) {
        source = new Uint32Array(buffer, address, pitch / 4 * h);
      } else {
        source = new Uint16Array(buffer, address, pitch / 2 * h);
        if (!lut16) makeLut16();
      }
      canvas.dispatchEvent(new Event('allegro-screen'));
    },
    // The screen is about to go: its last picture, whole as the game ends,
    // stays on the canvas.
    screenClosed() {
      if (source) copy();
      source = null;
    },
    // From the timer driver: the game's clock.
    clock,
    pointer(visible) { canvas.style.cursor = visible ? 'default' : 'none'; },
    keys(table) {
      scancodes = new Map(table.split(';').filter(Boolean).map(s => {
        const [code, n] = s.split('=');
        return [code, Number(n)];
      }));
    },
    input(on) { listening = on; },
    // A key pressed or let go by the page's own controls (the touch
    // layer), handed over as the keyboard's are.
    press(code, down) { return press(code, down); },
    // From the page once the program has ended.
    end() {
      listening = false;
      ended = true;
      probe.ended();
      if (source) copy();
      source = null;
    },
  };
})();
