// Touch play, fingers to input: the keys and the mouse the desktop gives
// the game, held by the touch layer's sources (fingers, controls). A key
// reaches the library as a keyboard's does (AllegroWeb.press); the pointer
// goes as the mouse's pointer events on the canvas.

// A key or button let go sooner than this after its press is held this
// long, so that a tap shorter than one of the game's ticks (33 ms in
// gravwing and softland) still reaches it.
const MIN_HOLD_MS = 60;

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

// The inputs of one page: keys by their KeyboardEvent.code, and the
// pointer. `finger` is what a finger on the game is: 'pointer' (the mouse
// pointer with its left button held) or the code of the key a tap on it
// presses.
function touchInput(canvas, finger) {
  const keys = new Map();
  function key(code) {
    if (!keys.has(code))
      keys.set(code, holder(() => AllegroWeb.press(code, true), () => AllegroWeb.press(code, false)));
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
  const pointer = finger === 'pointer';
  const fingers = [];  // [{id, x, y}] on the game, the last landed last

  function fingerDown(e) {
    const f = { id: e.pointerId, x: e.clientX, y: e.clientY };
    fingers.push(f);
    if (pointer) {
      pointerAt = f;
      if (leftButton.down) sendPointer('pointermove', f.id, f.x, f.y);
      leftButton.hold(f.id);
    } else {
      key(finger).hold('tap' + f.id);
    }
  }
  function fingerMove(e) {
    const f = fingers.find(f => f.id === e.pointerId);
    if (!f) return;
    f.x = e.clientX; f.y = e.clientY;
    if (pointer && f === fingers[fingers.length - 1]) sendPointer('pointermove', f.id, f.x, f.y);
  }
  function fingerUp(e) {
    const i = fingers.findIndex(f => f.id === e.pointerId);
    if (i < 0) return;
    const [f] = fingers.splice(i, 1);
    if (pointer) {
      // The pointer goes back to a finger still on the game; the button is
      // let go (planetshot fires) when none is left. It stays where it was
      // (orbitchase keeps pushing towards the last point).
      const last = fingers[fingers.length - 1];
      if (last && last !== pointerAt) { pointerAt = last; sendPointer('pointermove', last.id, last.x, last.y); }
      leftButton.release(f.id);
    } else {
      key(finger).release('tap' + f.id);
    }
  }
  const onGame = id => fingers.some(f => f.id === id);

  // Every finger lifted and every key and the button let go at once.
  function letGoAll() {
    while (fingers.length) fingerUp({ pointerId: fingers[0].id });
    leftButton.releaseAll();
    for (const k of keys.values()) k.releaseAll();
  }

  return { key, fingerDown, fingerMove, fingerUp, onGame, letGoAll };
}
