// Touch play, the layout: where each control goes. The thumbs' controls in
// the bottom corners of the safe area, the end and fullscreen in the top
// right corner (in portrait, under the game), below any text of the game
// there; the stick's zone on the left.

// Sizes in CSS pixels: at least 44 (a finger's least target), 8 apart.
const GAP = 8, SMALL = 48;
// The stick's zone: the left part of the screen, no larger than this
// (a tablet's), so that most of the game stays free to aim at. Shares of
// the safe area: in landscape the zone starts this far down (below the
// top controls' row) and is this wide; in portrait, the band under the
// game, it is wider.
const STICK_ZONE_MAX = 400;
const STICK_ZONE_TOP = 0.3, STICK_ZONE_WIDTH = 0.4, STICK_ZONE_WIDTH_PORTRAIT = 0.6;

// The page less the safe area's insets (the body's padding).
function safeArea() {
  const s = getComputedStyle(document.body);
  const px = v => parseFloat(v) || 0;
  return { left: px(s.paddingLeft), top: px(s.paddingTop), right: innerWidth - px(s.paddingRight),
           bottom: innerHeight - px(s.paddingBottom) };
}

// Places `controls` (each with its place: 'top', 'left', 'right', or a
// stick) around the canvas, clear of `text` (the game's boxes, in its
// pixels [x0, y0, x1, y1], corners included).
function layOut(controls, canvas, text) {
  const s = safeArea(), g = canvas.getBoundingClientRect();
  const portrait = innerHeight > innerWidth;
  const k = g.width / canvas.width;
  const texts = text.map(([x0, y0, x1, y1]) =>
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
