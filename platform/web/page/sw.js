// The pages' service worker. The games' threads share memory, which a
// browser allows only in a cross-origin isolated page: this worker adds the
// two headers that make it so (a plain static server sends neither). It
// also keeps every file of the folder, so that once loaded the games play
// offline. The version and the file list are written by packaging/web/make-site.py.
'use strict';
const VERSION = '@VERSION@';
const FILES = [@FILES@];
const CACHE = 'arcade-games-' + VERSION;

self.addEventListener('install', event => {
  event.waitUntil(caches.open(CACHE).then(cache => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
    .then(keys => Promise.all(keys.filter(k => k.startsWith('arcade-games-') && k !== CACHE)
      .map(k => caches.delete(k))))
    .then(() => self.clients.claim()));
});

function isolated(response) {
  if (response.status === 0) return response;  // opaque: left as it is
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The cache first (offline, and the same files as the page), then the
  // network.
  event.respondWith(caches.open(CACHE)
    .then(cache => cache.match(request, { ignoreSearch: true }))
    .then(hit => hit || fetch(request))
    .then(isolated));
});
