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

// The province (its content, pictures and map) is its own download beside the app, laid out by
// its pack's web site (province.data, indexed by province-files.json), so one build of the app
// serves any province. It downloads while the app's code does; the app starts once it is in
// place.
var tgProvince = (async function () {
  function status(done, total) {
    if (Module.setStatus) Module.setStatus('Downloading data... (' + done + '/' + total + ')');
  }
  const answer = await fetch('province-files.json');
  if (!answer.ok) throw new Error('province-files.json: ' + answer.status);
  const index = await answer.json();
  const response = await fetch('province.data');
  if (!response.ok) throw new Error('province.data: ' + response.status);
  if (!response.body || !response.body.getReader)
    return {index: index, data: new Uint8Array(await response.arrayBuffer())};
  const reader = response.body.getReader();
  const data = new Uint8Array(index.size);
  let done = 0;
  for (;;) {
    const part = await reader.read();
    if (part.done) break;
    if (done + part.value.length > index.size) throw new Error('province.data: larger than its index says');
    data.set(part.value, done);
    done += part.value.length;
    status(done, index.size);
  }
  if (done !== index.size) throw new Error('province.data: ' + done + ' of ' + index.size + ' bytes');
  return {index: index, data: data};
})();
Module.preRun.push(function () {
  addRunDependency('province');
  tgProvince.then(function (province) {
    for (const f of province.index.files) {
      FS.mkdirTree(f.path.slice(0, f.path.lastIndexOf('/')));
      FS.writeFile(f.path, province.data.subarray(f.start, f.end));
    }
    removeRunDependency('province');
  }).catch(function (e) {
    console.error('The province could not be loaded: ' + e.message);
  });
});
