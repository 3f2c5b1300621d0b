// Touch play: on a touch screen the fingers drive the same keys and mouse
// the desktop gives the game, so the games stay as they are. A finger on
// the game is the mouse pointer with its left button held, or a key (the
// game's table says which); the game's own controls (buttons, a stick)
// come from its table too, and every game has an end control (Esc) and,
// where the browser has it, fullscreen. This part is the touch mode (on
// with a finger, off with a mouse) and what starts the layer; the build
// (packaging/web/make-site.py) puts input.js, widgets.js, layout.js and
// this file, in that order, into the page's one touch.js.
(function () {
  const root = document.documentElement;
  const body = document.body;
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  // The game's table, as the site's build put it into the page: what a
  // finger on the game is, the game's own controls, the boxes of its text.
  const table = document.getElementById('touch-table');
  if (!table) return;
  const { finger, widgets, text } = JSON.parse(table.textContent);
  // The End control holds Esc until the game has ended, at most this long.
  const END_HOLD_MS = 3000;
  // Four corners: drawn, as no font is sure to have such a sign.
  const FULLSCREEN_ICON = '<svg viewBox="0 0 24 24" width="24" height="24" fill="none" stroke="currentColor" ' +
    'stroke-width="2.5" aria-hidden="true"><path d="M3 9V3h6M15 3h6v6M21 15v6h-6M9 21H3v-6"/></svg>';

  const input = touchInput(canvas, finger);
  const layer = document.createElement('div');
  layer.id = 'touch';
  layer.setAttribute('role', 'group');
  layer.setAttribute('aria-label', 'Touch controls');
  body.appendChild(layer);
  const { controls, button, stick } = touchWidgets(layer, input,
    e => useTouch(e.pointerType === 'touch' || root.classList.contains('touch')));

  // Touches on the game (the canvas and the stage around it) are the
  // layer's: taken before allegro-web.js sees them as a mouse's. A finger
  // moves on however far it goes once down.
  const onGame = e => e.target === canvas || e.target === stage;
  window.addEventListener('pointerdown', e => {
    if (!e.isTrusted || e.pointerType !== 'touch') return;
    useTouch(true);
    if (!onGame(e) || body.classList.contains('ended')) return;
    e.stopPropagation();
    e.preventDefault();
    if (document.activeElement !== canvas) canvas.focus({ preventScroll: true });
    input.fingerDown(e);
  }, true);
  window.addEventListener('pointermove', e => {
    if (!e.isTrusted || e.pointerType !== 'touch' || !input.onGame(e.pointerId)) return;
    e.stopPropagation();
    input.fingerMove(e);
  }, true);
  for (const type of ['pointerup', 'pointercancel']) {
    window.addEventListener(type, e => {
      if (!e.isTrusted || e.pointerType !== 'touch' || !input.onGame(e.pointerId)) return;
      e.stopPropagation();
      input.fingerUp(e);
    }, true);
  }
  // Touches on the game and the controls neither scroll, zoom nor make
  // mouse events.
  for (const type of ['touchstart', 'touchmove'])
    document.addEventListener(type, e => { if (e.cancelable && (onGame(e) || e.target.closest('#touch'))) e.preventDefault(); },
                              { passive: false });
  document.addEventListener('gesturestart', e => e.preventDefault());  // Safari's pinch
  document.addEventListener('dblclick', e => e.preventDefault());

  // Every game: the end (Esc, held until the game has ended) and, where the
  // browser has it, fullscreen (the whole page, so that the controls stay;
  // turned sideways where the browser allows). Then the game's own, in its
  // table's order: a button (its accessible name, glyph, size, the key it
  // holds and its place: the bottom 'left' or 'right' corner) or the stick
  // (its name and the key for each way).
  const endControl = button('End game', '✕', SMALL, { small: true, tap: () => {
    const esc = input.key('Escape');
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
  for (const w of widgets) {
    const control = w.stick ? stick(w.name, w.stick) : button(w.name, w.glyph, w.size, { code: w.key });
    control.place = w.place;
  }

  function layout() {
    if (root.classList.contains('touch')) layOut(controls, canvas, text);
  }

  // The touch mode: on once a finger touches (or where the pointer is
  // coarse); off again when a mouse button is pressed, so a desktop player
  // never sees the controls.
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
    input.letGoAll();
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
})();
