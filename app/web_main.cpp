// tourguide-web: the tour guide in a browser tab. Each animation frame of the browser runs one
// frame of the launch (there is no blocking loop and no thread). The window opens and draws
// the start scene's black cover at the first animation frame, while the store's folder is
// read back from IndexedDB; the launch follows once it is.

#include <emscripten.h>
#include <emscripten/console.h>

#include <algorithm>
#include <iostream>
#include <memory>

#include "app/map_services.h"
#include "app/session.h"
#include "app/web_backend.h"
#include "app/web_files.h"
#include "engine/tile_layer.h"
#include "render/skybox_renderer.h"
#include "shell/language.h"

extern "C" void tg_web_store_mount(const char* dir);
extern "C" void tg_web_store_write_now();
extern "C" void tg_web_leave();
extern "C" void tg_web_mark(const char* name, const char* detail);

namespace {

using namespace tg;
using namespace tg::app;

// Where the preloaded content lies in the browser's file system, and the store's folder,
// which IndexedDB keeps.
constexpr const char* kContent = "/app/data";
constexpr const char* kAssets = "/app/assets";
constexpr const char* kMapPack = "/app/map";
constexpr const char* kFont = "/app/fonts/thai.ttf";
constexpr const char* kStore = "/store";
// Everything under it is served beside the page at the same relative path.
constexpr const char* kServed = "/app";

struct WebApp {
  bool storeReady = false;
  WebFiles files{kServed};
  std::unique_ptr<render::Window> window;
  std::unique_ptr<WebBackend> backend;
  detail::TypeLibrary types;
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  SessionConfig config;
  std::unique_ptr<Session> session;
  double last = 0;
  bool stopped = false;
  bool shown = false;
  bool launched = false;
  // The map pack comes when the map is first opened; until then the map shows its grid.
  bool mapPackIn = false;
  std::string panoramaShown;
};

WebApp& state() {
  static WebApp a;
  return a;
}

void stop(const std::string& why) {
  std::cerr << "tourguide: " << why << "\n";
  state().stopped = true;
  emscripten_cancel_main_loop();
}

// The map pack's files, fetched beside the page.
constexpr const char* kMapFiles[] = {app::kMapPackBase, app::kMapPackLabels};

bool mapPackHere() {
  std::error_code ec;
  for (const char* f : kMapFiles)
    if (!std::filesystem::exists(std::filesystem::path(kMapPack) / f, ec)) return false;
  return true;
}

// Once the map is open, its pack is asked for; when every file is here the map takes it.
void fetchMapPack() {
  WebApp& a = state();
  if (a.mapPackIn || a.session->engine().currentIndex() != 2) return;
  bool here = true;
  for (const char* f : kMapFiles) {
    std::string why;
    here = a.files.want(std::filesystem::path(kMapPack) / f, why) ==
               render::OnDemandFiles::State::Here &&
           here;
  }
  if (!here) return;
  a.mapPackIn = true;
  app::openMapPack(a.session->tiles(), kMapPack, a.log);
}

bool launch() {
  WebApp& a = state();
  std::vector<std::string> errors;
  a.session.reset();
  // A pack already fetched is opened with the launch; one still to come is taken later.
  a.mapPackIn = mapPackHere();
  a.config.mapPackDir = a.mapPackIn ? kMapPack : "";
  a.session = Session::launch(a.config, a.types, a.log, a.trace, errors);
  if (!a.session) {
    for (const auto& e : errors) std::cerr << e << "\n";
    stop("the content could not be launched");
    return false;
  }
  a.last = emscripten_get_now();
  return true;
}

bool openWindow() {
  WebApp& a = state();
  render::WindowConfig wc;
  wc.assetsDir = kAssets;
  wc.fontFile = kFont;
  std::string problem;
  a.window = render::Window::open(wc, problem);
  if (!a.window) {
    stop("no WebGL2 canvas (" + problem + ")");
    return false;
  }
  // Pictures past the first screen and voices are fetched when first wanted; panoramas are
  // fetched and decoded by the browser.
  a.window->audio().setOnDemand(&a.files);
  a.window->renderer().skybox().loader().setOnDemand(&a.files);
  a.window->renderer().skybox().loader().setExternal(&a.files);
  a.window->renderer().setOnDemand(&a.files);
  // The notice of what cannot be fetched speaks the visitor's language.
  a.files.setThai(
      [&a] { return a.session && StoredLanguage(a.session->store()) == Translate::TH; });
  a.backend = std::make_unique<WebBackend>(*a.window);
  registerAllTypes(a.types);
  // The page's console gets each line at the level its text says.
  a.log.listener = [](std::string_view l) {
    const std::string line = "log: " + std::string(l);
    if (l.starts_with("Error: "))
      emscripten_console_error(line.c_str());
    else
      emscripten_console_log(line.c_str());
  };
  // The platform events too (scene loads, quality levels, ...), as the headless runner prints
  // them: the page's tests follow the app by them.
  a.trace.listener = [](std::string_view e) {
    emscripten_console_log(("event: " + std::string(e)).c_str());
  };
  a.config.backend = a.backend.get();
  a.config.contentDir = kContent;
  a.config.dataDir = kStore;
  a.config.mapPackDir = kMapPack;
  a.config.platform = PlatformKind::Mobile;
  return true;
}

// Marks on the page's timeline, which its tests and benchmarks read.
void mark(const char* name, const std::string& detail = {}) {
  tg_web_mark(name, detail.c_str());
}

void runFrame();

// The browser's callback: nothing may leave it, so a fault ends the app with its reason in the
// page's console instead of an uncaught exception every frame.
void frame() {
  try {
    runFrame();
  } catch (const std::exception& e) {
    stop(std::string("the app stopped: ") + e.what());
  } catch (...) {
    stop("the app stopped on an unknown fault");
  }
}

void runFrame() {
  WebApp& a = state();
  if (a.stopped) return;
  if (!a.window && !openWindow()) return;
  if (!a.storeReady) {
    // The start scene's cover, while IndexedDB is read.
    a.window->draw();
    if (!a.shown) {
      a.shown = true;
      mark("tourguide-first-frame");
    }
    return;
  }
  if (!a.session && !launch()) return;
  a.backend->pumpEvents();
  const double now = emscripten_get_now();
  // A tab in the background gets no frames: its return counts as one long frame, not a jump.
  const double dt = std::clamp((now - a.last) / 1000.0, 0.0, 0.25);
  a.last = now;
  a.session->frame(dt);
  // The page's tests time the start-up by these marks.
  if (!a.shown) {
    a.shown = true;
    mark("tourguide-first-frame");
  }
  if (!a.launched) {
    a.launched = true;
    mark("tourguide-launched");
  }
  const render::SkyboxRenderer& sky = a.window->renderer().skybox();
  if (!sky.loading() && sky.shown() != a.panoramaShown) {
    a.panoramaShown = sky.shown();
    if (!sky.shown().empty()) mark("tourguide-panorama", sky.shown());
  }
  fetchMapPack();
  // The back key on the first screen ends the app: the page goes back to the one before it.
  // The guide starts again meanwhile: a tab cannot close itself, so where the guide was the
  // tab's first page the visitor stays with it, and a page the browser keeps to come back to
  // comes back working.
  if (a.session->engine().context().app.quitRequested()) {
    a.session->exitNormally();
    tg_web_store_write_now();
    tg_web_leave();
    launch();
  }
}

}  // namespace

extern "C" {

// The store's folder has been read back from IndexedDB (or could not be: the app then starts
// with what the folder holds, and the store reports what it finds).
EMSCRIPTEN_KEEPALIVE void tg_web_store_loaded(int failed) {
  if (failed) std::cerr << "tourguide: the saved store could not be read; starting afresh\n";
  state().storeReady = true;
}

// The tab was put away or is going: what is pending is saved and written to IndexedDB at once.
EMSCRIPTEN_KEEPALIVE void tg_web_hidden() {
  if (!state().session) return;
  state().session->exitNormally();
  tg_web_store_write_now();
}

// The browser's back button: the app's back key, as Escape is on the desktop (it ends the
// typing into a field first).
EMSCRIPTEN_KEEPALIVE void tg_web_back() {
  if (!state().session) return;
  using tg::detail::InputEvent;
  auto& input = state().session->engine().input();
  input.push(InputEvent::keyEvent(InputEvent::Key::Escape, true));
  input.push(InputEvent::keyEvent(InputEvent::Key::Escape, false));
}

}  // extern "C"

int main() {
  tg_web_store_mount(kStore);
  // The browser's animation frames; main returns at once and the page keeps running.
  emscripten_set_main_loop(frame, 0, 0);
  return 0;
}
