#pragma once
// The launch running in the browser tab, for the page's own handlers (the browser's location,
// device orientation, camera): Session::gps() takes location fixes (feed), and
// backend().gyroscope() takes the phone's attitude (setAttitude). Null until the store has been
// read back from IndexedDB and the first launch is built; a new launch (after the back key on
// the first screen) replaces it.

namespace tg::app {

class Session;
Session* webSession();

}  // namespace tg::app
