// A game's page: starts the game once the page is cross-origin isolated (the
// game's threads share memory, which browsers allow only then; sw.js adds
// the headers a plain static server does not send), scales its canvas to
// the largest size that fits, offers fullscreen, and once the game has ended
// keeps its last frame with a "Play again" button.
'use strict';
var GamePage = (function () {
  const body = document.body;
  const game = body.dataset.game;
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const note = document.getElementById('note');
  const again = document.getElementById('again');
  const fullscreen = document.getElementById('fullscreen');

  function say(text) {
    note.textContent = text;
    note.hidden = !text;
  }

  // The largest size that fits the space left beside the bar, in whole
  // screen pixels drawn crisp (image-rendering: pixelated). On a touch
  // screen the stage is the room the page's layout leaves (touch.js).
  function fit() {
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
      onAbort: what => failed('The game stopped: ' + what),
    };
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

  function failed(text) {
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
  // The first click anywhere on the page gives the game the keyboard.
  document.addEventListener('pointerdown', e => {
    if (!(e.target instanceof HTMLButtonElement) && !(e.target instanceof HTMLAnchorElement))
      canvas.focus();
  });
  fit();

  if (window.crossOriginIsolated) {
    start();
  } else if ('serviceWorker' in navigator && window.isSecureContext) {
    // First visit: the service worker that adds the headers takes the page
    // over once, by reloading it; it also keeps the files for offline play.
    say('Preparing the game…');
    navigator.serviceWorker.register('sw.js').then(() => navigator.serviceWorker.ready)
      .then(() => {
        if (sessionStorage.getItem('reloaded') === game) {
          failed('This browser does not let the game share memory between its threads.');
        } else {
          sessionStorage.setItem('reloaded', game);
          location.reload();
        }
      }, e => failed('The game needs a service worker: ' + e));
  } else {
    failed('The game needs a browser with service workers, over https or on this computer.');
  }
  if (window.crossOriginIsolated) sessionStorage.removeItem('reloaded');

  return { failed, fit };
})();
