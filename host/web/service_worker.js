// The page's copy in the browser, so that it opens and plays without the server once it has been
// opened. Every build keeps its files under its own name: a new build's worker fills a new cache
// and drops the old ones, and the program's files and the page's modules are asked for under
// their version, so nothing of an older build is ever served with a newer one.
'use strict';

const CACHE = 'mrvosk-@VERSION@';
// The program as the page takes it: gzipped where the browser can unpack it (program.js).
const PLAIN_PROGRAM = [@PLAIN_PROGRAM@];
const PACKED_PROGRAM = [@PACKED_PROGRAM@];
const FILES = [@FILES@,
  ...(typeof DecompressionStream === 'function' ? PACKED_PROGRAM : PLAIN_PROGRAM)];
const OURS = new Set([...FILES, ...PLAIN_PROGRAM, ...PACKED_PROGRAM]
  .map((file) => new URL(file, self.location).href));

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Past the browser's HTTP cache, which may guess an old file fresh from its Last-Modified on
    // a server that sends no Cache-Control: asked again, the server answers 304 or the new file.
    await cache.addAll(FILES.map((file) => new Request(file, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('mrvosk-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The page itself comes from the server while it answers (so a new build shows at once), checked
// with the server past the HTTP cache, from the copy when the server does not answer; the build's
// other files always from the copy. Anything else (a key script named in the URL) goes to the
// server as it would without us.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  if (request.mode === 'navigate') {
    const fresh = fetch(request.url, { cache: 'no-cache', credentials: 'same-origin' });
    event.respondWith(fresh.catch(async () => {
      const copy = await caches.open(CACHE);
      return (await copy.match('index.html')) || Response.error();
    }));
    return;
  }
  if (!OURS.has(request.url)) return;
  event.respondWith((async () => {
    const copy = await caches.open(CACHE);
    return (await copy.match(request)) || fetch(request);
  })());
});
