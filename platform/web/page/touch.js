// Touch play: on a touch screen the fingers drive the same keys and mouse
// the desktop gives the game, so the games stay as they are. A finger on
// the game is the mouse pointer with its left button held (planetshot aims,
// charges and fires; orbitchase's body is pushed towards it; gravwing fires
// towards it); gravwing thrusts with a stick under the left thumb; softland
// turns under the left thumb, fires its engine under the right, and a tap on
// the game starts its next flight; every game has an end control (Esc).
// Keys reach the library as the keyboard's do: KeyboardEvents on the canvas,
// which allegro-web.js reads; the pointer as pointer events on the canvas.
'use strict';
var TouchPlay = (function () {
  const root = document.documentElement;
  const body = document.body;
  const game = body.dataset.game;
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');

  // A key or button let go sooner than this after its press is held this
  // long, so that a tap shorter than one of the game's ticks (33 ms in
  // gravwing and softland) still reaches it.
  const MIN_HOLD_MS = 60;
  // Sizes in CSS pixels: at least 44 (a finger's least target), 8 apart.
  const GAP = 8, SMALL = 48, TURN = 72, ENGINE = 88;
  // The stick: its ring's radius, and the dead zone in the middle where it
  // presses nothing (a share of the radius).
  const STICK_RADIUS = 56, DEAD_ZONE = 0.25;
  // The stick's zone: the left part of the screen, no larger than this
  // (a tablet's), so that most of the game stays free to aim at. Shares of
  // the safe area: in landscape the zone starts this far down (below the
  // top controls' row) and is this wide; in portrait, the band under the
  // game, it is wider.
  const STICK_ZONE_MAX = 400;
  const STICK_ZONE_TOP = 0.3, STICK_ZONE_WIDTH = 0.4, STICK_ZONE_WIDTH_PORTRAIT = 0.6;
  // The End control holds Esc until the game has ended, at most this long.
  const END_HOLD_MS = 3000;
  // Each game: whether a finger on it is the pointer, or else the key a tap
  // on it presses (softland: any key starts the next flight); the parts of
  // the screen (in the game's pixels, [x0, y0, x1, y1]) the game writes its
  // text on, which no control may cover; and its own controls, laid out in
  // this order after the end and fullscreen: a button (its accessible name,
  // glyph, size, the key it holds and its place: the bottom 'left' or
  // 'right' corner) or the stick (its name and the key for each way).
  // The text boxes mirror the games' C++ constants, in the library's
  // 8-pixel font: change them together.
  const GAMES = {
    // planetshot.h: CLOCK_X, CLOCK_Y ("Time: NNN"), out to the corner.
    planetshot: { pointer: true, text: [[0, 0, 80, 16]], controls: [] },
    // orbitchase.cpp: SCORE_BOX_RIGHT, SCORE_BOX_BOTTOM.
    orbitchase: { pointer: true, text: [[0, 0, 54, 22]], controls: [] },
    gravwing: { pointer: true, text: [], controls: [
      { name: 'Thrust', ways: { up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight' },
        place: 'left' },
    ] },
    // softland.cpp: TEXT_X, INSTRUCTIONS_Y to CLOCK_Y's line, as wide as
    // INSTRUCTIONS (73 characters).
    softland: { tapKey: 'Space', text: [[20, 20, 604, 48]], controls: [
      { name: 'Turn left', glyph: '◀', size: TURN, key: 'ArrowLeft', place: 'left' },
      { name: 'Turn right', glyph: '▶', size: TURN, key: 'ArrowRight', place: 'left' },
      { name: 'Engine', glyph: '▲', size: ENGINE, key: 'ArrowUp', place: 'right' },
    ] },
  };
  // Four corners: drawn, as no font is sure to have such a sign.
  const FULLSCREEN_ICON = '<svg viewBox="0 0 24 24" width="24" height="24" fill="none" stroke="currentColor" ' +
    'stroke-width="2.5" aria-hidden="true"><path d="M3 9V3h6M15 3h6v6M21 15v6h-6M9 21H3v-6"/></svg>';
  const KEY_NAMES = { Escape: 'Escape', Space: ' ', ArrowLeft: 'ArrowLeft', ArrowRight: 'ArrowRight',
                      ArrowUp: 'ArrowUp', ArrowDown: 'ArrowDown' };
  const settings = GAMES[game];
  if (!settings) return null;

  // --- Keys and the mouse, as the desktop gives them ---------------------

  function sendKey(type, code) {
    canvas.dispatchEvent(new KeyboardEvent(type, { code, key: KEY_NAMES[code], bubbles: true, cancelable: true }));
  }

  // A held input (a key or the left button): pressed once however many
  // sources hold it, let go when the last lets go, no sooner than
  // MIN_HOLD_MS after its press.
  function holder(down, up) {
    const sources = new Set();
    let pressedAt = 0, timer = 0, isDown = false;
    function letGo() { timer = 0; isDown = false; up(); }
    return {
      hold(source) {
        sources.add(source);
        if (timer) { clearTimeout(timer); timer = 0; }
        if (!isDown) { isDown = true; pressedAt = performance.now(); down(); }
      },
      release(source, now = false) {
        sources.delete(source);
        if (!isDown || sources.size) return;
        if (timer) clearTimeout(timer);
        const left = MIN_HOLD_MS - (performance.now() - pressedAt);
        if (now || left <= 0) letGo();
        else timer = setTimeout(letGo, left);
      },
      releaseAll() { sources.clear(); if (timer) clearTimeout(timer); if (isDown) letGo(); },
      get down() { return isDown; },
    };
  }
  const keys = new Map();
  function key(code) {
    if (!keys.has(code)) keys.set(code, holder(() => sendKey('keydown', code), () => sendKey('keyup', code)));
    return keys.get(code);
  }

  // The pointer: the finger on the game that landed last, with the left
  // button held while any finger is on it. Events as the mouse's, on the
  // canvas (pointerId: the real finger's, which allegro-web.js captures).
  let pointerAt = null;
  function sendPointer(type, id, x, y) {
    canvas.dispatchEvent(new PointerEvent(type, { pointerId: id, pointerType: 'touch', isPrimary: true,
      clientX: x, clientY: y, button: type === 'pointermove' ? -1 : 0, buttons: type === 'pointerup' ? 0 : 1,
      bubbles: true, cancelable: true }));
  }
  const leftButton = holder(() => sendPointer('pointerdown', pointerAt.id, pointerAt.x, pointerAt.y),
                            () => sendPointer('pointerup', pointerAt.id, pointerAt.x, pointerAt.y));
  const gameFingers = [];  // [{id, x, y}], the last landed last

  function fingerDown(e) {
    const finger = { id: e.pointerId, x: e.clientX, y: e.clientY };
    gameFingers.push(finger);
    if (settings.pointer) {
      pointerAt = finger;
      if (leftButton.down) sendPointer('pointermove', finger.id, finger.x, finger.y);
      leftButton.hold(finger.id);
    } else if (settings.tapKey) {
      key(settings.tapKey).hold('tap' + finger.id);
    }
  }
  function fingerMove(e) {
    const finger = gameFingers.find(f => f.id === e.pointerId);
    if (!finger) return;
    finger.x = e.clientX; finger.y = e.clientY;
    if (settings.pointer && finger === gameFingers[gameFingers.length - 1])
      sendPointer('pointermove', finger.id, finger.x, finger.y);
  }
  function fingerUp(e) {
    const i = gameFingers.findIndex(f => f.id === e.pointerId);
    if (i < 0) return;
    const [finger] = gameFingers.splice(i, 1);
    if (settings.pointer) {
      // The pointer goes back to a finger still on the game; the button is
      // let go (planetshot fires) when none is left. It stays where it was
      // (orbitchase keeps pushing towards the last point).
      const last = gameFingers[gameFingers.length - 1];
      if (last && last !== pointerAt) { pointerAt = last; sendPointer('pointermove', last.id, last.x, last.y); }
      leftButton.release(finger.id);
    } else if (settings.tapKey) {
      key(settings.tapKey).release('tap' + finger.id);
    }
  }

  // Touches on the game (the canvas and the stage around it) are the
  // layer's: taken before allegro-web.js sees them as a mouse's. A finger
  // moves on however far it goes once down.
  function onGame(e) {
    return e.target === canvas || e.target === stage;
  }
  window.addEventListener('pointerdown', e => {
    if (!e.isTrusted || e.pointerType !== 'touch') return;
    useTouch(true);
    if (!onGame(e) || body.classList.contains('ended')) return;
    e.stopPropagation();
    e.preventDefault();
    if (document.activeElement !== canvas) canvas.focus({ preventScroll: true });
    fingerDown(e);
  }, true);
  window.addEventListener('pointermove', e => {
    if (!e.isTrusted || e.pointerType !== 'touch' || !gameFingers.some(f => f.id === e.pointerId)) return;
    e.stopPropagation();
    fingerMove(e);
  }, true);
  for (const type of ['pointerup', 'pointercancel']) {
    window.addEventListener(type, e => {
      if (!e.isTrusted || e.pointerType !== 'touch' || !gameFingers.some(f => f.id === e.pointerId)) return;
      e.stopPropagation();
      fingerUp(e);
    }, true);
  }
  // The page's own thread keeps touches on the game from scrolling,
  // zooming or making mouse events.
  for (const type of ['touchstart', 'touchmove'])
    document.addEventListener(type, e => { if (e.cancelable && (onGame(e) || e.target.closest('#touch'))) e.preventDefault(); },
                              { passive: false });
  document.addEventListener('gesturestart', e => e.preventDefault());  // Safari's pinch
  document.addEventListener('dblclick', e => e.preventDefault());

  // --- The controls -------------------------------------------------------

  const layer = document.createElement('div');
  layer.id = 'touch';
  layer.setAttribute('role', 'group');
  layer.setAttribute('aria-label', 'Touch controls');
  body.appendChild(layer);
  const controls = [];

  function showPressed(control, on) {
    control.element.classList.toggle('pressed', on);
    control.element.setAttribute('aria-pressed', String(on));
  }

  // A button: held while a finger is on it (one that slides off lets go,
  // one that slides on from elsewhere presses it), or tapped (on lifting).
  function button(name, glyph, size, { code = null, tap = null, small = false } = {}) {
    const element = document.createElement('button');
    element.type = 'button';
    element.tabIndex = -1;
    element.className = 'touch-control' + (small ? ' small' : '');
    element.setAttribute('aria-label', name);
    element.innerHTML = glyph;
    layer.appendChild(element);
    const control = { element, size: [size, size], fingers: new Set() };
    controls.push(control);
    // Fingers that landed on it: only those tap it (a finger that slides
    // onto the end control does not end the game).
    const landed = new Set();
    const press = e => {
      control.fingers.add(e.pointerId);
      showPressed(control, true);
      if (code) key(code).hold(control);
    };
    const lift = (e, done) => {
      const tapped = done && landed.delete(e.pointerId);
      if (!done) landed.delete(e.pointerId);
      if (!control.fingers.delete(e.pointerId)) return;
      if (control.fingers.size) return;
      showPressed(control, false);
      if (code) key(code).release(control);
      if (tapped && tap) tap();
    };
    control.letGo = () => { control.fingers.clear(); landed.clear(); showPressed(control, false); if (code) key(code).releaseAll(); };
    element.addEventListener('pointerdown', e => {
      e.preventDefault();
      useTouch(e.pointerType === 'touch' || root.classList.contains('touch'));
      // Not captured: a finger that slides off lets go.
      if (e.target.hasPointerCapture(e.pointerId)) e.target.releasePointerCapture(e.pointerId);
      landed.add(e.pointerId);
      press(e);
    });
    element.addEventListener('pointerenter', e => { if (e.buttons & 1 && e.pointerType === 'touch') press(e); });
    element.addEventListener('pointerup', e => lift(e, true));
    element.addEventListener('pointercancel', e => lift(e, false));
    element.addEventListener('pointerleave', e => lift(e, false));
    element.addEventListener('contextmenu', e => e.preventDefault());
    return control;
  }

  // The stick: a zone under the left thumb; the stick appears where the
  // thumb lands, and its direction, past the dead zone, holds one key or,
  // on a diagonal, two (eight ways).
  function stick(name, ways) {
    const element = document.createElement('div');
    element.className = 'touch-control stick';
    element.setAttribute('role', 'button');
    element.setAttribute('aria-label', name);
    const base = document.createElement('div'), knob = document.createElement('div');
    base.className = 'base'; knob.className = 'knob';
    element.append(base, knob);
    layer.appendChild(element);
    const control = { element, stick: true, finger: null, centre: null, held: new Set() };
    controls.push(control);
    const place = (x, y) => {
      const r = element.getBoundingClientRect();
      const d = STICK_RADIUS * 2, k = STICK_RADIUS;
      Object.assign(base.style, { left: x - r.left - STICK_RADIUS + 'px', top: y - r.top - STICK_RADIUS + 'px',
                                  width: d + 'px', height: d + 'px' });
      Object.assign(knob.style, { left: x - r.left - k / 2 + 'px', top: y - r.top - k / 2 + 'px',
                                  width: k + 'px', height: k + 'px' });
    };
    const rest = () => {
      const r = element.getBoundingClientRect();
      place(r.left + Math.min(r.width / 2, STICK_RADIUS * 2), r.bottom - Math.min(r.height / 2, STICK_RADIUS * 2));
    };
    const aim = (x, y) => {
      let dx = x - control.centre[0], dy = y - control.centre[1];
      const d = Math.hypot(dx, dy);
      const want = new Set();
      if (d > DEAD_ZONE * STICK_RADIUS) {
        const way = ((Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) % 8) + 8) % 8;  // 0 right, 2 down
        if ([7, 0, 1].includes(way)) want.add(ways.right);
        if ([1, 2, 3].includes(way)) want.add(ways.down);
        if ([3, 4, 5].includes(way)) want.add(ways.left);
        if ([5, 6, 7].includes(way)) want.add(ways.up);
      }
      for (const code of control.held) if (!want.has(code)) key(code).release(control);
      for (const code of want) key(code).hold(control);
      control.held = want;
      if (d > STICK_RADIUS) { dx *= STICK_RADIUS / d; dy *= STICK_RADIUS / d; }
      const r = element.getBoundingClientRect(), k = STICK_RADIUS;
      knob.style.left = control.centre[0] + dx - r.left - k / 2 + 'px';
      knob.style.top = control.centre[1] + dy - r.top - k / 2 + 'px';
    };
    control.letGo = () => {
      for (const code of control.held) key(code).releaseAll();
      control.held = new Set();
      control.finger = null;
      showPressed(control, false);
      rest();
    };
    control.rest = rest;
    element.addEventListener('pointerdown', e => {
      e.preventDefault();
      useTouch(e.pointerType === 'touch' || root.classList.contains('touch'));
      if (control.finger !== null) return;
      control.finger = e.pointerId;
      element.setPointerCapture(e.pointerId);
      control.centre = [e.clientX, e.clientY];
      place(e.clientX, e.clientY);
      showPressed(control, true);
      aim(e.clientX, e.clientY);
    });
    element.addEventListener('pointermove', e => { if (e.pointerId === control.finger) aim(e.clientX, e.clientY); });
    const lift = e => {
      if (e.pointerId !== control.finger) return;
      for (const code of control.held) key(code).release(control);
      control.held = new Set();
      control.finger = null;
      showPressed(control, false);
      rest();
    };
    element.addEventListener('pointerup', lift);
    element.addEventListener('pointercancel', lift);
    element.addEventListener('contextmenu', e => e.preventDefault());
    return control;
  }

  // Every game: the end (Esc, held until the game has ended) and, where the
  // browser has it, fullscreen (the whole page, so that the controls stay;
  // turned sideways where the browser allows).
  const endControl = button('End game', '✕', SMALL, { small: true, tap: () => {
    const esc = key('Escape');
    esc.hold('end');
    const started = performance.now();
    const wait = () => {
      if (body.classList.contains('ended') || performance.now() - started > END_HOLD_MS) esc.release('end', true);
      else requestAnimationFrame(wait);
    };
    requestAnimationFrame(wait);
  } });
  endControl.place = 'top';
  if (document.fullscreenEnabled) {
    const full = button('Fullscreen', FULLSCREEN_ICON, SMALL, { small: true, tap: () => {
      if (document.fullscreenElement) { document.exitFullscreen().catch(() => {}); return; }
      root.requestFullscreen({ navigationUI: 'hide' })
        .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
        .catch(() => {});
    } });
    full.place = 'top';
  }
  // The game's own controls, from its entry in GAMES.
  for (const c of settings.controls) {
    const control = c.ways ? stick(c.name, c.ways) : button(c.name, c.glyph, c.size, { code: c.key });
    control.place = c.place;
  }

  // Where each control goes: the thumbs' controls in the bottom corners of
  // the safe area, the end and fullscreen in the top right corner (in
  // portrait, under the game), below any text of the game there.
  function safeArea() {
    const s = getComputedStyle(body);
    const px = v => parseFloat(v) || 0;
    return { left: px(s.paddingLeft), top: px(s.paddingTop), right: innerWidth - px(s.paddingRight),
             bottom: innerHeight - px(s.paddingBottom) };
  }
  function layout() {
    if (!root.classList.contains('touch')) return;
    const s = safeArea(), g = canvas.getBoundingClientRect();
    const portrait = innerHeight > innerWidth;
    const k = g.width / canvas.width;
    const texts = settings.text.map(([x0, y0, x1, y1]) =>
      [g.left + x0 * k, g.top + y0 * k, g.left + (x1 + 1) * k, g.top + (y1 + 1) * k]);
    const put = (control, x, y, w, h) => {
      control.rect = [x, y, x + w, y + h];
      Object.assign(control.element.style, { left: x + 'px', top: y + 'px', width: w + 'px', height: h + 'px' });
    };
    let top = portrait ? g.bottom + GAP : s.top + GAP, leftX = s.left + GAP;
    for (const c of controls) {
      if (c.place === 'top') {
        const x = s.right - GAP - SMALL;
        for (const t of texts) if (x < t[2] && x + SMALL > t[0] && top < t[3] && top + SMALL > t[1]) top = t[3] + GAP;
        put(c, x, top, SMALL, SMALL);
        top += SMALL + GAP;
      } else if (c.stick) {
        // The left part of the screen, below the top controls' row; in
        // portrait the band under the game.
        const y0 = portrait ? g.bottom + GAP : Math.max(s.top + (s.bottom - s.top) * STICK_ZONE_TOP, s.bottom - STICK_ZONE_MAX);
        const w = Math.min((s.right - s.left) * (portrait ? STICK_ZONE_WIDTH_PORTRAIT : STICK_ZONE_WIDTH), STICK_ZONE_MAX);
        put(c, s.left, y0, w, s.bottom - y0);
        c.rest();
      } else if (c.place === 'left') {
        put(c, leftX, s.bottom - GAP - c.size[1], c.size[0], c.size[1]);
        leftX += c.size[0] + GAP;
      } else if (c.place === 'right') {
        put(c, s.right - GAP - c.size[0], s.bottom - GAP - c.size[1], c.size[0], c.size[1]);
      }
    }
  }

  // --- Touch mode ---------------------------------------------------------

  // On once a finger touches (or where the pointer is coarse); off again
  // when a mouse button is pressed, so a desktop player never sees the
  // controls.
  function useTouch(on) {
    if (root.classList.contains('touch') === on) return;
    root.classList.toggle('touch', on);
    if (window.GamePage) GamePage.fit();
    layout();
  }
  window.addEventListener('pointerdown', e => { if (e.isTrusted && e.pointerType === 'mouse') useTouch(false); }, true);
  const coarse = window.matchMedia('(pointer: coarse)');
  coarse.addEventListener('change', () => { if (coarse.matches) useTouch(true); });
  if (coarse.matches) useTouch(true);
  layout();  // before the controls' first paint: game.html's head may have turned touch on

  // Every held control lets go when the page is hidden or loses the focus.
  function letGoAll() {
    for (const c of controls) c.letGo();
    while (gameFingers.length) fingerUp({ pointerId: gameFingers[0].id });
    leftButton.releaseAll();
    for (const k of keys.values()) k.releaseAll();
  }
  window.addEventListener('blur', letGoAll);
  window.addEventListener('pagehide', letGoAll);
  canvas.addEventListener('blur', letGoAll);
  document.addEventListener('visibilitychange', () => { if (document.hidden) letGoAll(); });

  new ResizeObserver(layout).observe(canvas);
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', () => { if (window.GamePage) GamePage.fit(); layout(); });
  // A game that ends in fullscreen leaves it, to show "Play again".
  new MutationObserver(() => {
    if (body.classList.contains('ended')) {
      letGoAll();
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    }
  }).observe(body, { attributes: true, attributeFilter: ['class'] });

  return { controls, layout, keys };
})();
