// The guide's service worker. The app shell (page, code, the start-up data) is cached at install
// and read network first, falling back to the cache when the network fails or is slow; content
// fetched on demand (pictures, panoramas, voices, the map pack) is kept once a visitor has
// opened it and read cache first. So a visitor with poor or no signal keeps the guide and what they have seen.
'use strict';

const VERSION = '@VERSION@';
const SHELL = @SHELL@;
// Content fetched when first wanted: pictures, sounds and panoramas, and the map pack.
const CONTENT_PREFIXES = ['assets/', 'map/'];
const SHELL_CACHE = 'tourguide-shell-' + VERSION;
const CONTENT_CACHE = 'tourguide-content-' + VERSION;
// How long the shell waits for the network before it takes the cached copy.
const NETWORK_WAIT_MS = 4000;

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches.open(SHELL_CACHE)
      // The page has just downloaded these: the browser's cache answers, or a revalidation.
      .then((cache) => cache.addAll(SHELL))
      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys
        .filter((key) => key.startsWith('tourguide-') && key !== SHELL_CACHE &&
                         key !== CONTENT_CACHE)
        .map((key) => caches.delete(key))))
      .then(() => self.clients.claim()));
});

function scopePath(url) {
  const scope = new URL(self.registration.scope);
  return url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) : null;
}

async function cacheFirst(request) {
  const cache = await caches.open(CONTENT_CACHE);
  const hit = await cache.match(request);
  if (hit) return hit;
  const response = await fetch(request);
  if (response.ok && response.status === 200) await cache.put(request, response.clone());
  return response;
}

async function networkFirst(request, cacheKey) {
  const cache = await caches.open(SHELL_CACHE);
  const cached = cache.match(cacheKey, {ignoreSearch: true});
  const network = fetch(request).then(async (response) => {
    if (response.ok && response.status === 200) await cache.put(cacheKey, response.clone());
    return response;
  });
  network.catch(() => {});  // a failure is answered from the cache below
  const late = new Promise((resolve) => setTimeout(resolve, NETWORK_WAIT_MS));
  try {
    const first = await Promise.race([network, late.then(() => undefined)]);
    if (first) return first;
    // The network is slow: a cached copy now, else keep waiting for it.
    return (await cached) || (await network);
  } catch (e) {
    const copy = await cached;
    if (copy) return copy;
    throw e;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;  // other servers answer for themselves
  const path = scopePath(url);
  if (path === null) return;
  if (CONTENT_PREFIXES.some((prefix) => path.startsWith(prefix))) {
    event.respondWith(cacheFirst(request));
  } else if (request.mode === 'navigate' || path === '') {
    event.respondWith(networkFirst(request, 'index.html'));
  } else if (SHELL.includes(path)) {
    event.respondWith(networkFirst(request, path));
  }
});
