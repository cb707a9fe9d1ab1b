// Runs before the app starts in the browser.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  // libthai reads its word-break dictionary from the preloaded content.
  ENV.LIBTHAI_DICTDIR = '/app/libthai';
});

// A tab put away or closed may go without another word: the store is saved now, as a normal
// exit saves it on the desktop. Hidden comes first (a phone switching apps, a tab in the
// background), pagehide last (the page closed or reloaded).
function tgPageHidden() {
  if (Module['_tg_web_hidden']) Module['_tg_web_hidden']();
}
document.addEventListener('visibilitychange', function () {
  if (document.visibilityState === 'hidden') tgPageHidden();
});
window.addEventListener('pagehide', tgPageHidden);

// The phone's back button is the app's back key. The guide keeps one history entry of its own
// above the page, so the browser's back lands on the page instead of leaving it; the app then
// takes its back key and the entry is put back. Only where the app itself ends does the page
// go back to what came before it (tg_web_leave). Browsers skip entries a page added before
// the visitor touched it, so the entry is added at the first touch, click or key.
// A reload on the guide's own entry finds it there already.
Module.tgHistoryKept = !!(history.state && history.state.tourguide);
Module.tgPagesBefore = history.length > (Module.tgHistoryKept ? 2 : 1);
function tgKeepHistory() {
  if (Module.tgHistoryKept) return;
  Module.tgHistoryKept = true;
  history.pushState({ tourguide: true }, '');
}
['pointerdown', 'touchstart', 'keydown'].forEach(function (name) {
  window.addEventListener(name, tgKeepHistory, { capture: true, passive: true });
});
window.addEventListener('popstate', function (e) {
  // Forward onto the guide's entry again: nothing to do.
  if (e.state && e.state.tourguide) {
    Module.tgHistoryKept = true;
    return;
  }
  if (!Module.tgHistoryKept) return;
  Module.tgHistoryKept = false;
  if (Module['_tg_web_back']) Module['_tg_web_back']();
  tgKeepHistory();
});
