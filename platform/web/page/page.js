// A game's page: starts the game at once, scales its canvas to the largest
// size that fits, offers fullscreen, and once the game has ended keeps its
// last frame with a "Play again" button. Wherever the game cannot run, the
// page says why. The service worker (sw.js) only keeps the files, for
// offline play: a page without one plays all the same.
'use strict';
var GamePage = (function () {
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
    canvas.addEventListener('allegro-screen', () => { fit(); canvas.focus(); });
    const script = document.createElement('script');
    script.src = game + '.js';
    script.onerror = () => failed('The game could not be loaded.');
    document.body.appendChild(script);
  }

  function ended(status) {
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

  return { failed, fit };
})();
