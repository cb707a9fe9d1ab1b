// The browser's side of the web app: the store's folder on IndexedDB, links and files fetched
// on demand.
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
