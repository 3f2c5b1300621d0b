// Touch play, the controls: buttons that hold a key or act on a tap, and
// the stick, each an element of the touch layer with its own fingers.
// `input` holds the keys (touchInput); `touched(e)` is told of each press,
// for the touch mode.

// The stick: its ring's radius, and the dead zone in the middle where it
// presses nothing (a share of the radius).
const STICK_RADIUS = 56, DEAD_ZONE = 0.25;
// The stick's eight ways (0 right, 2 down, as atan2 turns on the screen):
// the ways of the stick each one holds.
const STICK_WAYS = { right: [7, 0, 1], down: [1, 2, 3], left: [3, 4, 5], up: [5, 6, 7] };

function showPressed(control, on) {
  control.element.classList.toggle('pressed', on);
  control.element.setAttribute('aria-pressed', String(on));
}

function touchWidgets(layer, input, touched) {
  const controls = [];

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
      if (code) input.key(code).hold(control);
    };
    const lift = (e, done) => {
      const tapped = done && landed.delete(e.pointerId);
      if (!done) landed.delete(e.pointerId);
      if (!control.fingers.delete(e.pointerId)) return;
      if (control.fingers.size) return;
      showPressed(control, false);
      if (code) input.key(code).release(control);
      if (tapped && tap) tap();
    };
    control.letGo = () => {
      control.fingers.clear(); landed.clear(); showPressed(control, false);
      if (code) input.key(code).releaseAll();
    };
    element.addEventListener('pointerdown', e => {
      e.preventDefault();
      touched(e);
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

  // The stick's drawing: its ring (base) and knob, in its zone.
  function stickParts(element) {
    const base = document.createElement('div'), knob = document.createElement('div');
    base.className = 'base'; knob.className = 'knob';
    element.append(base, knob);
    const at = (part, x, y, d) => {
      const r = element.getBoundingClientRect();
      Object.assign(part.style, { left: x - r.left - d / 2 + 'px', top: y - r.top - d / 2 + 'px', width: d + 'px', height: d + 'px' });
    };
    return {
      // The ring and the knob centred on (x, y).
      place(x, y) { at(base, x, y, STICK_RADIUS * 2); at(knob, x, y, STICK_RADIUS); },
      knob(x, y) { at(knob, x, y, STICK_RADIUS); },
      // Where the stick waits for a thumb: near the zone's bottom left.
      rest() {
        const r = element.getBoundingClientRect();
        this.place(r.left + Math.min(r.width / 2, STICK_RADIUS * 2), r.bottom - Math.min(r.height / 2, STICK_RADIUS * 2));
      },
    };
  }

  // The keys the stick holds with the thumb at (dx, dy) from its centre:
  // one, or on a diagonal two; none in the dead zone.
  function stickKeys(ways, dx, dy) {
    const want = new Set();
    if (Math.hypot(dx, dy) <= DEAD_ZONE * STICK_RADIUS) return want;
    const way = ((Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) % 8) + 8) % 8;
    for (const [name, of] of Object.entries(STICK_WAYS)) if (of.includes(way)) want.add(ways[name]);
    return want;
  }

  // The stick: a zone under the left thumb; the stick appears where the
  // thumb lands, and its direction, past the dead zone, holds one key or,
  // on a diagonal, two (eight ways: `ways` gives the key of each).
  function stick(name, ways) {
    const element = document.createElement('div');
    element.className = 'touch-control stick';
    element.setAttribute('role', 'button');
    element.setAttribute('aria-label', name);
    const parts = stickParts(element);
    layer.appendChild(element);
    const control = { element, stick: true, finger: null, centre: null, held: new Set(), rest: () => parts.rest() };
    controls.push(control);
    const aim = (x, y) => {
      let dx = x - control.centre[0], dy = y - control.centre[1];
      const want = stickKeys(ways, dx, dy);
      for (const code of control.held) if (!want.has(code)) input.key(code).release(control);
      for (const code of want) input.key(code).hold(control);
      control.held = want;
      const d = Math.hypot(dx, dy);
      if (d > STICK_RADIUS) { dx *= STICK_RADIUS / d; dy *= STICK_RADIUS / d; }
      parts.knob(control.centre[0] + dx, control.centre[1] + dy);
    };
    // Let go: every key it holds, at once (`now`) or as a lift does.
    const letGo = now => {
      for (const code of control.held) if (now) input.key(code).releaseAll(); else input.key(code).release(control);
      control.held = new Set();
      control.finger = null;
      showPressed(control, false);
      parts.rest();
    };
    control.letGo = () => letGo(true);
    element.addEventListener('pointerdown', e => {
      e.preventDefault();
      touched(e);
      if (control.finger !== null) return;
      control.finger = e.pointerId;
      element.setPointerCapture(e.pointerId);
      control.centre = [e.clientX, e.clientY];
      parts.place(e.clientX, e.clientY);
      showPressed(control, true);
      aim(e.clientX, e.clientY);
    });
    element.addEventListener('pointermove', e => { if (e.pointerId === control.finger) aim(e.clientX, e.clientY); });
    const lift = e => { if (e.pointerId === control.finger) letGo(false); };
    element.addEventListener('pointerup', lift);
    element.addEventListener('pointercancel', lift);
    element.addEventListener('contextmenu', e => e.preventDefault());
    return control;
  }

  return { controls, button, stick };
}
