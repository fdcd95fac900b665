// The page's offline copy. Installed on the first visit, it keeps every file of the page
// and its content pack in a cache named for this version; a visit without a network is
// played from there. A changed page or pack changes this file (its version), so the
// browser installs the new copy beside the old one and the next start takes it; the
// story's saved line is found again by the resume rules.
"use strict";
const VERSION = "@VERSION@";
const CACHE = "dovra-" + VERSION;
const FILES = ["./", "index.html", "page.js", "voice.js", "dovra.js", "dovra.wasm", "content.json", "content.data",
               "manifest.json", "icon-192.png", "icon-512.png"];

self.addEventListener("install", (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

// The old copies go; a page still open keeps what it loaded (it fetches nothing later).
self.addEventListener("activate", (e) => {
  e.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("dovra-") && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== "GET" || url.origin !== location.origin) return;
  e.respondWith(caches.open(CACHE).then((c) => c.match(e.request, {ignoreSearch: true}))
    .then((hit) => hit || fetch(e.request)));
});
