// Compiled into game.js (--pre-js), so that it reaches the file system under the closure
// compiler's names. Saved progress lives on IndexedDB through IDBFS: read in before main runs,
// written back after each write of the store (batched within a frame) and when the page hides.
// Refused storage (private mode, quota, a blocked IndexedDB) leaves the store in memory: progress
// lasts the session, and the page says so once (Module['satchelStorage']).
Module['preRun'] = (Module['preRun'] || []).concat([function () {
  var report = function (state) { if (Module['satchelStorage']) Module['satchelStorage'](state); };
  var usable = true;
  FS.mkdir('/save');
  try { FS.mount(IDBFS, {}, '/save'); } catch (e) { usable = false; }
  var syncing = false, again = false;
  var writeBack = function () {
    if (!usable) return;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) { usable = false; report('session'); return; }
      if (again) { again = false; writeBack(); }
    });
  };
  var queued = false;
  // 0: a write of the store (many may come in one frame); 1: the page hides; 2: the run ended.
  Module['satchelSync'] = function (reason) {
    if (reason !== 0) { writeBack(); return; }
    if (queued) return;
    queued = true;
    setTimeout(function () { queued = false; writeBack(); }, 0);
  };
  addEventListener('pagehide', writeBack);
  // For tests and tools: put a file in the saved folder and write it back at once.
  Module['satchelPutSaved'] = function (name, bytes, done) {
    FS.writeFile('/save/' + name, bytes);
    FS.syncfs(false, done || function () {});
  };
  Module['satchelReadSaved'] = function (name) {
    try { return FS.readFile('/save/' + name, { encoding: 'utf8' }); } catch (e) { return null; }
  };
  addRunDependency('satchel-store');
  var ready = function (err) {
    if (err) { usable = false; report('session'); } else report('indexeddb');
    removeRunDependency('satchel-store');
  };
  try {
    if (!usable || typeof indexedDB === 'undefined') ready(new Error('no IndexedDB'));
    else FS.syncfs(true, ready);
  } catch (e) { ready(e); }
}]);
