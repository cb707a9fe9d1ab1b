// The page around the app: loading progress, the tap that starts it (which unlocks sound and
// asks for the motion sensors, both of which browsers allow only from a gesture), and the
// service worker that keeps the guide working without a signal.
'use strict';

(function () {
  const cover = document.getElementById('cover');
  const fill = document.getElementById('fill');
  const status = document.getElementById('status');
  const canvas = document.getElementById('canvas');

  // Every audio context the app makes, so that the start tap can resume them all.
  const audioContexts = (window.__tgAudio = []);
  for (const name of ['AudioContext', 'webkitAudioContext']) {
    const Base = window[name];
    if (!Base) continue;
    window[name] = class extends Base {
      constructor(...args) {
        super(...args);
        audioContexts.push(this);
      }
    };
  }

  function showProgress(done, total) {
    if (total > 0) fill.style.width = Math.min(100, (100 * done) / total).toFixed(1) + '%';
  }

  let ready = false;
  function becomeReady() {
    if (ready) return;
    ready = true;
    cover.classList.add('ready');
    status.textContent = '';
    keepOffline();
  }

  // Registered once the app has downloaded, so that the worker's copy of the app comes from the
  // browser's cache instead of a second download over a weak signal.
  function keepOffline() {
    if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('service worker', e));
  }

  async function start() {
    if (!ready) return;
    cover.classList.add('gone');
    for (const ctx of audioContexts) {
      if (ctx.state === 'suspended') ctx.resume().catch(() => {});
    }
    // iOS delivers device orientation only after this question, asked from a tap.
    const orientation = window.DeviceOrientationEvent;
    if (orientation && typeof orientation.requestPermission === 'function') {
      try {
        await orientation.requestPermission();
      } catch (e) {
        // Refused or unavailable: the viewer then offers dragging only.
      }
    }
    canvas.focus();
  }
  cover.addEventListener('click', start);
  cover.addEventListener('touchend', (e) => {
    e.preventDefault();
    start();
  });

  window.Module = {
    canvas: canvas,
    // emscripten reports the download of the .wasm and the .data as "Downloading data... (a/b)".
    setStatus(text) {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) showProgress(Number(m[1]), Number(m[2]));
    },
    monitorRunDependencies(left) {
      if (left === 0) showProgress(1, 1);
    },
    onRuntimeInitialized() {
      becomeReady();
    },
    print(text) {
      console.log(text);
    },
    printErr(text) {
      console.warn(text);
    },
    onAbort(what) {
      status.textContent = 'ขออภัย เกิดข้อผิดพลาด · Sorry, the guide stopped';
      console.error('abort', what);
    },
  };
})();
