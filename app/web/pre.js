// Runs before the app starts in the browser.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  // libthai reads its word-break dictionary from the preloaded content.
  ENV.LIBTHAI_DICTDIR = '/app/libthai';
});

// A tab put away may be closed without another word: what is pending is saved now.
document.addEventListener('visibilitychange', function () {
  if (document.visibilityState === 'hidden' && Module['_tg_web_hidden']) Module['_tg_web_hidden']();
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
