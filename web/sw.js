// The page's files for offline play. The cache is named after this build (a hash of its files,
// written in by the build), so a new build installs a whole new set and the old one is dropped
// when it takes over: never a mix of old and new files.
const CACHE = 'satchel-@SATCHEL_BUILD@';
const FILES = [@SATCHEL_CACHED_FILES@, './'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) =>
    Promise.all(names.filter((n) => n.startsWith('satchel-') && n !== CACHE).map((n) => caches.delete(n)))));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(request, { ignoreSearch: true }).then((hit) => hit || fetch(request))));
});
