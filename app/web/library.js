// The browser's side of the web app: the store's folder on IndexedDB, leaving the page, links
// and files fetched on demand.
mergeInto(LibraryManager.library, {
  // The data folder mirrored in IndexedDB. SQLite syncs a file at each commit; each sync of a
  // file in the folder writes the folder back to IndexedDB once the commit is over (its journal
  // gone), one write at a time and one more after it when commits came meanwhile, so a closed
  // tab loses no committed change.
  $TgStore: {
    dir: null,
    running: false,
    again: false,
    scheduled: false,
    schedule: function () {
      if (TgStore.scheduled) return;
      TgStore.scheduled = true;
      setTimeout(function () {
        TgStore.scheduled = false;
        TgStore.sync();
      }, 0);
    },
    // The same at once, in one transaction started before this returns: a page going away
    // (pagehide) runs no later task, but a transaction under way is still written. Every file
    // of the folder is put as the full sync puts it; the full sync that follows while the page
    // lives also drops what the folder no longer holds.
    writeNow: function () {
      var db = TgStore.dir === null ? null : IDBFS.dbs[TgStore.dir];
      if (!db) return;
      try {
        var transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
        var put = function (path) {
          var stat = FS.stat(path);
          if (FS.isDir(stat.mode)) {
            store.put({ timestamp: stat.mtime, mode: stat.mode }, path);
            FS.readdir(path).forEach(function (name) {
              if (name !== '.' && name !== '..') put(path + '/' + name);
            });
          } else if (FS.isFile(stat.mode)) {
            store.put({ timestamp: stat.mtime, mode: stat.mode, contents: FS.readFile(path) }, path);
          }
        };
        put(TgStore.dir);
        if (transaction.commit) transaction.commit();
      } catch (e) {
        console.error('The store could not be written to IndexedDB: ' + e);
      }
      TgStore.schedule();
    },
    sync: function () {
      if (TgStore.dir === null) return;
      if (TgStore.running) {
        TgStore.again = true;
        return;
      }
      TgStore.running = true;
      FS.syncfs(false, function (err) {
        if (err) console.error('The store could not be written to IndexedDB: ' + err);
        TgStore.running = false;
        if (TgStore.again) {
          TgStore.again = false;
          TgStore.sync();
        }
      });
    },
  },

  // SDL2's Web Audio calls autoResumeAudioContext, which resumes the browser's suspended
  // audio on the first touch, click or key, and dynCall; both come with the store's mount,
  // which every launch makes.
  tg_web_store_mount__deps: ['$TgStore', '$IDBFS', '$FS', 'tg_web_store_loaded',
                             '$autoResumeAudioContext', '$dynCall'],
  tg_web_store_mount: function (dirPointer) {
    var dir = UTF8ToString(dirPointer);
    FS.mkdirTree(dir);
    FS.mount(IDBFS, {}, dir);
    FS.syncfs(true, function (err) {
      if (err) console.error('The store could not be read from IndexedDB: ' + err);
      TgStore.dir = dir;
      _tg_web_store_loaded(err ? 1 : 0);
    });
  },

  fd_sync__deps: ['$TgStore'],
  fd_sync: function (fd) {
    var stream = SYSCALLS.getStreamFromFD(fd);
    if (TgStore.dir !== null && stream.path && stream.path.indexOf(TgStore.dir + '/') === 0)
      TgStore.schedule();
    return 0;
  },

  tg_web_store_write_now__deps: ['$TgStore'],
  tg_web_store_write_now: function () {
    TgStore.writeNow();
  },

  // The app ended: back to the page before the guide in the tab, if there is one, past the
  // history entry the guide keeps for its own back key (pre.js).
  tg_web_leave: function () {
    if (Module.tgPagesBefore) history.go(Module.tgHistoryKept ? -2 : -1);
  },

  // A geo link reaches a map application only on Android; elsewhere the web map's page of the
  // same place opens (webMapPointer, empty when the link names no place).
  tg_web_open_link: function (urlPointer, webMapPointer) {
    var url = UTF8ToString(urlPointer);
    var webMap = UTF8ToString(webMapPointer);
    if (/^geo:/i.test(url) && webMap && !/Android/i.test(navigator.userAgent)) url = webMap;
    window.open(url, '_blank', 'noopener');
  },

  // Asks the browser to hold the page in portrait or landscape; most allow it only to an
  // installed web app or a full-screen page, and a refusal changes nothing.
  tg_web_lock_orientation: function (portrait) {
    var o = window.screen && window.screen.orientation;
    if (o && o.lock) o.lock(portrait ? 'portrait' : 'landscape').catch(function () {});
  },
});
