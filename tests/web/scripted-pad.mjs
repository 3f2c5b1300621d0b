// A scripted pad: no browser driver has a gamepad of its own, so the page's
// navigator.getGamepads is replaced (before the page loads where the driver
// can, else just after) by one that lists the pads the test connects, in
// the Gamepad API's standard layout unless told otherwise; connecting and
// disconnecting one dispatches gamepadconnected and gamepaddisconnected as
// a browser does. window.testPads drives it: connect(index, {mapping,
// buttons, axes, press, announce}), set(index, press), disconnect(index),
// and `reads`, how often the page has called getGamepads. A press:
// { buttons: {number: value}, axes: {number: value} }.

// The standard layout's buttons and axes, by their numbers.
export const BUTTON = { A: 0, B: 1, X: 2, Y: 3, LeftShoulder: 4, RightShoulder: 5, LeftTrigger: 6,
  RightTrigger: 7, Back: 8, Start: 9, LeftStick: 10, RightStick: 11, DpadUp: 12, DpadDown: 13,
  DpadLeft: 14, DpadRight: 15, Guide: 16 };
export const AXIS = { LeftX: 0, LeftY: 1, RightX: 2, RightY: 3 };

// Run in the page, before its scripts or after: installs window.testPads.
export function installScriptedPads() {
  if (window.testPads) return true;
  const STANDARD_BUTTONS = 17, STANDARD_AXES = 4, SLOTS = 4;
  const list = new Array(SLOTS).fill(null);
  let reads = 0;
  const released = () => ({ pressed: false, touched: false, value: 0 });
  const tell = (type, pad) => {
    const e = new Event(type);
    Object.defineProperty(e, 'gamepad', { value: pad });
    window.dispatchEvent(e);
  };
  window.testPads = {
    get reads() { return reads; },
    connect(index = 0, { mapping = 'standard', buttons = STANDARD_BUTTONS, axes = STANDARD_AXES, press = {},
                         announce = true } = {}) {
      const pad = { id: `Scripted pad ${index}`, index, connected: true, mapping, timestamp: performance.now(),
                    axes: new Array(axes).fill(0), buttons: Array.from({ length: buttons }, released) };
      list[index] = pad;
      window.testPads.set(index, press);
      if (announce) tell('gamepadconnected', pad);
      return true;
    },
    set(index, { buttons = {}, axes = {} } = {}) {
      const pad = list[index];
      if (!pad) throw new Error(`no pad ${index}`);
      for (const [n, v] of Object.entries(buttons)) pad.buttons[n] = { pressed: v > 0, touched: v > 0, value: v };
      for (const [n, v] of Object.entries(axes)) pad.axes[n] = v;
      pad.timestamp = performance.now();
      return true;
    },
    disconnect(index) {
      const pad = list[index];
      if (!pad) throw new Error(`no pad ${index}`);
      pad.connected = false;
      list[index] = null;
      tell('gamepaddisconnected', pad);
      return true;
    },
  };
  Object.defineProperty(Navigator.prototype, 'getGamepads', {
    configurable: true, writable: true,
    value: function getGamepads() { reads++; return list.slice(); },
  });
  return true;
}

// The pads of `page` (a puppeteer page or frame, or webkit.mjs's page).
export function pads(page) {
  return {
    install: () => page.evaluate(installScriptedPads),
    connect: (index, options = {}) => page.evaluate((i, o) => window.testPads.connect(i, o), index, options),
    set: (index, press) => page.evaluate((i, p) => window.testPads.set(i, p), index, press),
    disconnect: index => page.evaluate(i => window.testPads.disconnect(i), index),
    reads: () => page.evaluate(() => window.testPads.reads),
  };
}
