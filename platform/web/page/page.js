// A game's page: starts the game once the page is cross-origin isolated (the
// game's threads share memory, which browsers allow only then; sw.js adds
// the headers a plain static server does not send, a host may send them
// itself), scales its canvas to the largest size that fits, offers
// fullscreen, and once the game has ended keeps its last frame with a "Play
// again" button. Wherever the game cannot run, the page says why.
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
    sharedMemory: 'This browser cannot run the game: it does not let the game\'s threads share ' +
      'memory. Open the page in a current Firefox, Chrome, Edge or Safari.',
    file: 'The game cannot start from a file opened on disk: it needs a web server. Serve the ' +
      'folder (./play web does) and open the address it gives.',
    insecure: 'The game starts only over https or from this computer\'s own address ' +
      '(127.0.0.1 or localhost): this page came over plain http from another host.',
    serviceWorker: 'This browser window does not allow service workers, which the game needs ' +
      '(a private window?): open the page in a normal window of a current browser.',
    inApp: 'This app\'s built-in browser cannot run the game: open the page in your phone\'s ' +
      'browser (Safari or Chrome).',
  };
  // An error's text as one line of at most this many characters.
  const LINE_CHARS = 160;
  // The page opened inside an app rather than in a browser: an iPhone's or
  // iPad's web view (no "Safari/" of its own), Android's WebView ("wv"), or
  // an app that names itself.
  const IN_APP = /\bwv\)|FBA[NV]\/|Instagram|Line\/|Twitter|Snapchat|TikTok|musical_ly|GSA\//;
  function inApp() {
    const ua = navigator.userAgent;
    return IN_APP.test(ua) || (/iPhone|iPad|iPod/.test(ua) && !/Safari\//.test(ua));
  }

  function say(text) {
    note.textContent = text;
    note.hidden = !text;
  }

  function oneLine(what) {
    let text = what instanceof Error ? String(what) : String(what && what.message || what);
    text = text.replace(/^Uncaught /, '').split('\n').map(l => l.trim()).find(Boolean) || 'no reason given';
    return text.length > LINE_CHARS ? text.slice(0, LINE_CHARS - 1) + '…' : text;
  }

  // The game cannot run in this browser: why, in the player's words (an
  // app's own browser is the likely cause wherever it is one). Playing
  // again would not help.
  function cannot(reason) {
    failed(inApp() ? CANNOT.inApp : CANNOT[reason]);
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
      if (!AllegroWeb.stats.ended)
        failed((AllegroWeb.stats.firstFrame < 0 ? 'The game could not start: ' : 'The game stopped: ') + oneLine(what));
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

  const workers = 'serviceWorker' in navigator && window.isSecureContext && location.protocol !== 'file:';
  if (window.crossOriginIsolated) {
    sessionStorage.removeItem('reloaded');
    if (typeof SharedArrayBuffer === 'undefined' || typeof Atomics === 'undefined' ||
        typeof WebAssembly === 'undefined') {
      cannot('sharedMemory');
    } else {
      start();
      // Isolated already (the host sends the headers, or the worker): the
      // worker is set up all the same, for offline play, with no reload.
      if (workers) navigator.serviceWorker.register('sw.js').catch(() => {});
    }
  } else if (location.protocol === 'file:') {
    cannot('file');
  } else if (!window.isSecureContext) {
    cannot('insecure');
  } else if (!('serviceWorker' in navigator)) {
    cannot('serviceWorker');
  } else {
    // First visit: the service worker that adds the headers takes the page
    // over once, by reloading it; it also keeps the files for offline play.
    say('Preparing the game…');
    navigator.serviceWorker.register('sw.js').then(() => navigator.serviceWorker.ready)
      .then(() => {
        if (sessionStorage.getItem('reloaded') === game) {
          cannot('sharedMemory');
        } else {
          sessionStorage.setItem('reloaded', game);
          location.reload();
        }
      }, () => cannot('serviceWorker'));
  }

  return { failed, fit };
})();
