// Keeps the web edition's files so that it starts with no network after the
// first visit. The build names the cache after a hash of those files: a new
// build is a new worker, which fetches them afresh and drops the old cache.
'use strict';
const cache_name = 'quorvex-' + '@version@';
const files = ['@files@'];
const folder = new URL('./', location.href).href;

self.addEventListener('install', (event) => {
  // no-cache: revalidated with the server, never an older copy from the HTTP cache.
  event.waitUntil(caches.open(cache_name)
    .then((cache) => cache.addAll(files.map((f) => new Request(f, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('quorvex-') && n !== cache_name)
                                      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  // The page, with or without a query (the test mode's), is index.html.
  const url = new URL(request.url);
  url.search = url.hash = '';
  const page = request.mode === 'navigate' && (url.href === folder || url.href === folder + 'index.html');
  const key = page ? folder : request;
  event.respondWith(caches.open(cache_name)
    .then((cache) => cache.match(key))
    .then((kept) => kept || fetch(request)));
});
