// The pages' service worker: keeps every file of the folder, so that once
// loaded the games play offline. While the host answers, every file comes
// from it (checked anew, so a page and its scripts are always of one
// version, and a new folder on the host is what the next visit or reload
// plays); the kept files serve where it does not. The version and the file
// list are written by packaging/web/make-site.py.
'use strict';
const VERSION = '@VERSION@';
const FILES = [@FILES@];
const CACHE = 'arcade-games-' + VERSION;

self.addEventListener('install', event => {
  event.waitUntil(caches.open(CACHE).then(cache => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

// The kept files of former versions go.
self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
    .then(keys => Promise.all(keys.filter(k => k.startsWith('arcade-games-') && k !== CACHE)
      .map(k => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // Checked anew (no-cache); a navigation's own request cannot carry that,
  // its address can.
  const fresh = request.mode === 'navigate' ? new Request(request.url, { cache: 'no-cache' })
    : new Request(request, { cache: 'no-cache' });
  event.respondWith(fetch(fresh)
    .catch(() => caches.open(CACHE)
      .then(cache => cache.match(request, { ignoreSearch: true }))
      .then(hit => hit || Response.error())));
});
