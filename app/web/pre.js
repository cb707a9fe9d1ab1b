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
