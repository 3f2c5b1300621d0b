// A game's page: starts the game at once, scales its canvas to the largest
// size that fits, offers fullscreen, and once the game has ended keeps its
// last frame with a "Play again" button. Wherever the game cannot run, the
// page says why. The service worker (sw.js) only keeps the files, for
// offline play: a page without one plays all the same. Once a pad is seen
// the bar tells the pad's controls; while the game plays on a phone or
// tablet, or with a pad, the screen is kept on.
'use strict';
var GamePage = (function () {
  const root = document.documentElement;
  const body = document.body;
  const game = body.dataset.game;
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const note = document.getElementById('note');
  const again = document.getElementById('again');
  const fullscreen = document.getElementById('fullscreen');

  // What a player reads where the game cannot run.
  const CANNOT = {
    file: 'The game cannot start from a file opened on disk: it needs a web server. Serve the ' +
      'folder (./play web does) and open the address it gives.',
    webAssembly: 'This browser cannot run the game: it does not run WebAssembly, which the game ' +
      'is made of (a strict security mode may turn it off). Open the page in a current Firefox, ' +
      'Chrome, Edge or Safari.',
  };
  // An error's text as one line of at most this many characters.
  const LINE_CHARS = 160;

  function say(text) {
    note.textContent = text;
    note.hidden = !text;
  }

  function oneLine(what) {
    let text = what instanceof Error ? String(what) : String(what && what.message || what);
    text = text.replace(/^Uncaught /, '').split('\n').map(l => l.trim()).find(Boolean) || 'no reason given';
    return text.length > LINE_CHARS ? text.slice(0, LINE_CHARS - 1) + '…' : text;
  }

  // The game cannot run here: why, in the player's words. Playing again
  // would not help.
  function cannot(reason) {
    failed(CANNOT[reason]);
    again.hidden = true;
  }

  // The largest size that fits the space left beside the bar, in whole
  // screen pixels drawn crisp (image-rendering: pixelated). On a touch
  // screen the stage is the room the page's layout leaves (touch.js).
  // style.css does it before the first paint wherever container units work.
  function fit() {
    if (CSS.supports('width', '1cqw')) return;
    const bar = document.fullscreenElement ? 0 : document.getElementById('bar').offsetHeight;
    const room = document.documentElement.classList.contains('touch') ? [stage.clientWidth, stage.clientHeight]
      : [stage.clientWidth || window.innerWidth, window.innerHeight - bar];
    const scale = Math.min(room[0] / canvas.width, room[1] / canvas.height);
    canvas.style.width = Math.floor(canvas.width * scale) + 'px';
    canvas.style.height = Math.floor(canvas.height * scale) + 'px';
  }

  function start() {
    window.Module = {
      print: text => console.log(text),
      printErr: text => console.warn(text),
      onExit: status => ended(status),
      onAbort: what => failed('The game stopped: ' + oneLine(what)),
    };
    // A script that throws as it loads or runs (the game's, the library's)
    // ends the game with its reason on the page.
    const thrown = what => {
      if (!AllegroWeb.ended)
        failed((AllegroWeb.shown ? 'The game stopped: ' : 'The game could not start: ') + oneLine(what));
    };
    window.addEventListener('error', e => thrown(e.error || e.message));
    window.addEventListener('unhandledrejection', e => thrown(e.reason));
    AllegroWeb.attach(canvas);
    canvas.addEventListener('allegro-screen', () => {
      fit();
      canvas.focus();
      if (!failure && !AllegroWeb.ended) playing = true;
      keepAwake();
    });
    const script = document.createElement('script');
    script.src = game + '.js';
    script.onerror = () => failed('The game could not be loaded.');
    document.body.appendChild(script);
  }

  // A pad is there (connected, or read by the game): the bar tells its
  // controls, and the screen stays on, as a pad's presses do not keep it on.
  function padSeen() {
    root.classList.add('pad');
    keepAwake();
  }

  // The Screen Wake Lock, held while the game plays where nothing else
  // keeps the screen on: a touch screen (the touch mode, or a coarse
  // pointer) or a pad. The browser lets it go when the page hides: asked
  // again when it shows. Refused (no API, a frame not allowed it): the
  // game plays all the same.
  let playing = false, wakeLock = null, asking = false;
  const coarse = matchMedia('(pointer: coarse)');
  function awake() {
    return playing && !document.hidden &&
      (root.classList.contains('touch') || root.classList.contains('pad') || coarse.matches);
  }
  function keepAwake() {
    if (!awake() || wakeLock || asking || !('wakeLock' in navigator)) return;
    asking = true;
    let request;
    try { request = navigator.wakeLock.request('screen'); } catch (e) { request = Promise.reject(e); }
    request.then(lock => {
      asking = false;
      lock.addEventListener('release', () => { if (wakeLock === lock) wakeLock = null; });
      wakeLock = lock;
      if (!awake()) letSleep();
    }, () => { asking = false; });
  }
  function letSleep() {
    if (wakeLock) wakeLock.release().catch(() => {});
    wakeLock = null;
  }
  document.addEventListener('visibilitychange', () => { if (document.hidden) letSleep(); else keepAwake(); });
  new MutationObserver(keepAwake).observe(root, { attributes: true, attributeFilter: ['class'] });
  window.addEventListener('gamepadconnected', padSeen);

  function ended(status) {
    playing = false;
    letSleep();
    AllegroWeb.end();
    body.classList.add('ended');
    again.hidden = false;
    again.focus();
    if (status !== 0) say('The game ended with status ' + status + '.');
  }

  // The first failure told stays: what follows from it says less.
  let failure = null;
  function failed(text) {
    if (failure) return;
    failure = text;
    playing = false;
    letSleep();
    say(text);
    body.classList.add('ended');
    again.hidden = false;
  }

  again.addEventListener('click', () => location.reload());
  // No Fullscreen API on some phones (iPhone Safari): no button there.
  fullscreen.hidden = !document.fullscreenEnabled;
  fullscreen.addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().then(() => canvas.focus(), () => {});
  });
  document.addEventListener('fullscreenchange', fit);
  window.addEventListener('resize', fit);
  // A click or tap anywhere on the page but its links and buttons gives the
  // game the keyboard: the press's own move of the focus (to the page's
  // body) is stopped, or it would take the focus back.
  const control = target => target instanceof Element && target.closest('a, button, input, select, textarea, label');
  for (const type of ['pointerdown', 'mousedown'])
    document.addEventListener(type, e => {
      if (control(e.target)) return;
      if (type === 'mousedown') e.preventDefault();
      canvas.focus();
    });
  fit();

  if (location.protocol === 'file:') {
    cannot('file');
  } else if (typeof WebAssembly === 'undefined') {
    cannot('webAssembly');
  } else {
    start();
    // Where the browser has service workers (not over plain http from
    // another host, nor in some private windows): the files kept for
    // offline play, beside the running game.
    if ('serviceWorker' in navigator && window.isSecureContext)
      navigator.serviceWorker.register('sw.js').catch(() => {});
  }

  return { failed, fit, padSeen };
})();
