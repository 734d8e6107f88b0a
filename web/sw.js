// The page's files for offline play. The cache is named after this build (a hash of its files,
// written in by the build), so a new build installs a whole new set and the old one is dropped
// when it takes over: never a mix of old and new files.
const CACHE = 'satchel-@SATCHEL_BUILD@';
// Each file with the SHA-256 of its bytes.
const FILES = {@SATCHEL_CACHED_FILES@};

const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');

// The page registers the worker once it has drawn its first frame, so the files it has just
// loaded are in the browser's HTTP cache: 'force-cache' takes them from there, whatever freshness
// the host gave them, instead of downloading several megabytes a second time. This is robust
// where having the page hand over its responses is not: the page never holds game.wasm's
// response (the module compiles it while it streams in), and a file the HTTP cache dropped or
// never kept is simply fetched. The HTTP cache may also hold another build's file (the host was
// updated since the page loaded), so each file is checked against this build's hash and, if it
// differs, asked of the host again; a host that still serves another file fails the install,
// which the browser retries on a later visit.
async function take(cache, url, sha) {
  for (const mode of ['force-cache', 'no-cache']) {
    const response = await fetch(new Request(url, { cache: mode }));
    if (!response.ok) throw new Error(`${url}: ${response.status}`);
    const bytes = await response.clone().arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', bytes)) === sha) return cache.put(url, response);
  }
  throw new Error(`${url} is not this build's file`);
}

self.addEventListener('install', (event) => {
  // A failed install leaves no half-filled cache behind.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    Promise.all(Object.entries(FILES).map(([url, sha]) => take(cache, url, sha))))
    .catch((e) => caches.delete(CACHE).then(() => { throw e; })));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) =>
    Promise.all(names.filter((n) => n.startsWith('satchel-') && n !== CACHE).map((n) => caches.delete(n)))));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // One copy of each file whatever encoding it came in: the browser has decoded it already.
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(request, { ignoreSearch: true, ignoreVary: true }).then((hit) => hit || fetch(request))));
});
