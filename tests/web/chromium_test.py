#!/usr/bin/env python3
"""The web app in headless Chromium (SwiftShader WebGL2), driven through the DevTools protocol.

    tests/web/chromium_test.py [--site DIR] [--fixture] [--chromium PATH] [--out DIR]

Serves the site (tools/build-web-site's output, default ./tourguide-web) on a loopback port and
checks it as a phone would use it: the budgets (the .wasm, the start-up download, the first frame
beside the same page without the app), the start tap, the manifest, the app working offline
from its service worker, the store surviving a reload, and the app's own paths with emulated
geolocation and device orientation. --fixture runs the page around a small stand-in for the app
(tests/web/fixture), which checks this test's own machinery. Screenshots go to --out.
"""

import argparse
import email.utils
import functools
import gzip
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from devtools_pipe import Browser, ProtocolError  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
WASM_BUDGET_MB = 8
STARTUP_BUDGET_MB = 12
FIRST_FRAME_BUDGET_MS = 1500
VIEWPORT = {"width": 405, "height": 720}

# Records when the page first paints and when the app marks its first frame drawn
# (tourguide-first-frame), in milliseconds since the navigation began.
TIMING_PROBE = """
(() => {
  const t = window.__tgTiming = {firstPaint: null, firstFrame: null};
  requestAnimationFrame(() => { t.firstPaint = performance.now(); });
  new PerformanceObserver((list) => {
    for (const e of list.getEntries())
      if (e.name === 'tourguide-first-frame' && t.firstFrame === null) t.firstFrame = e.startTime;
  }).observe({type: 'mark', buffered: true});
})();
"""


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream",
                      ".webmanifest": "application/manifest+json", ".js": "text/javascript"}

    # Compressed on the way, as a web host sends them; pictures and sounds are compressed already.
    COMPRESSED = (".wasm", ".data", ".js", ".html", ".json", ".webmanifest", ".svg")
    gzipped = {}

    def do_GET(self):
        path = self.path.split("?")[0]
        with self.server.lock:
            self.server.asked.append(path)
            refused = self.server.refuse and path.startswith(self.server.refuse)
        # A network that has gone away for these files (the phone out of signal).
        if refused:
            self.send_response(503)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        local = Path(self.translate_path(path))
        if (path.endswith(self.COMPRESSED) and local.is_file() and
                "gzip" in self.headers.get("Accept-Encoding", "")):
            modified = int(local.stat().st_mtime)
            since = self.headers.get("If-Modified-Since")
            if since:
                try:
                    if email.utils.parsedate_to_datetime(since).timestamp() >= modified:
                        self.send_response(304)
                        self.end_headers()
                        return
                except (TypeError, ValueError):
                    pass
            key = (str(local), local.stat().st_mtime)
            if key not in self.gzipped:
                self.gzipped[key] = gzip.compress(local.read_bytes(), 6)
            body = self.gzipped[key]
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(str(local)))
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Last-Modified", self.date_time_string(modified))
            self.end_headers()
            self.wfile.write(body)
            with self.server.lock:
                self.server.sent += len(body)
            return
        # The same page without the app: the baseline of the first-frame budget.
        if path == "/__blank.html":
            page = (Path(self.directory) / "index.html").read_text(encoding="utf-8")
            body = page.replace('<script async src="tourguide-web.js"></script>', "").encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()

    def copyfile(self, source, outputfile):
        # Every byte of every answer, the service worker's fetches included.
        sent = 0
        while chunk := source.read(1 << 16):
            outputfile.write(chunk)
            sent += len(chunk)
        with self.server.lock:
            self.server.sent += sent

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    def __init__(self, site):
        super().__init__(("127.0.0.1", 0), functools.partial(Handler, directory=str(site)))
        self.lock = threading.Lock()
        self.sent = 0
        self.asked = []  # every path asked for, in order
        self.refuse = None  # a path prefix answered 503
        threading.Thread(target=self.serve_forever, daemon=True).start()
        self.base = f"http://127.0.0.1:{self.server_address[1]}/"

    def stop(self):
        if self.socket.fileno() < 0:
            return
        self.shutdown()
        self.server_close()


class Layout:
    """Where the app's controls show, asked of the native headless runner: the same scenes and
    layout code on a 1080x1920 screen, which the phone-shaped viewport shows scaled."""

    def __init__(self, runner):
        self.runner = runner

    def where(self, lines, refs, landscape=False):
        script = Path(tempfile.mkdtemp(prefix="tg-where-")) / "where.script"
        script.write_text("\n".join(lines + [f"where {r}" for r in refs]) + "\n")
        out = subprocess.run([self.runner, "--headless", "--script", str(script), "--data-dir",
                              str(script.parent), "--camera", "test"], capture_output=True,
                             text=True, timeout=120)
        shutil.rmtree(script.parent, ignore_errors=True)
        found = {}
        for line in out.stdout.splitlines():
            line = line.strip()
            if line.startswith("where ") and ": " in line:
                ref, xy = line[len("where "):].rsplit(": ", 1)
                x, y = (float(v) for v in xy.split())
                # The runner's screen turns with the app; the phone is turned to match.
                w, h = (1920, 1080) if landscape else (1080, 1920)
                vw, vh = (VIEWPORT["height"], VIEWPORT["width"]) if landscape else (
                    VIEWPORT["width"], VIEWPORT["height"])
                found[ref] = (x * vw / w, y * vh / h)
        missing = [r for r in refs if r not in found]
        if missing:
            raise ProtocolError(f"the runner did not place {missing}: {out.stdout[-800:]}")
        return [found[r] for r in refs]


# The visitor's state before each look-up, as the runner's script lines.
MENU_EN = ["pref set Tutorial int 1", "pref set language text EN", "pref save", "frames 8"]
# A walk from the edge of the demo province into pin 0's radius.
WALK = [(14.0890, 99.3030), (14.0900, 99.3040), (14.090878, 99.304575), (14.0912, 99.3053),
        (14.0914690, 99.3058777)]


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        print(f"{'ok  ' if ok else 'FAIL'} {name}{': ' + detail if detail else ''}", flush=True)
        return ok


def find_chromium(given):
    for candidate in [given, os.environ.get("TG_CHROMIUM"), "chromium-headless-shell",
                      "chromium"]:
        if candidate and shutil.which(candidate):
            return shutil.which(candidate)
    sys.exit("chromium_test: no chromium-headless-shell (tools/install-deps --browser)")


class Session:
    """One browser with one phone-shaped page on the site."""

    def __init__(self, chromium, server, out):
        self.server, self.base, self.out = server, server.base, out
        # A stand-in camera (a moving test picture), which the visitor lets the page use.
        self.browser = Browser(chromium, ["--use-fake-device-for-media-stream",
                                          "--use-fake-ui-for-media-stream"])
        self.page = self.browser.new_page()
        self.turn(landscape=False)
        self.page.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        # The visitor says yes to the browser's questions for location and motion sensors.
        self.browser.send("Browser.grantPermissions",
                          {"origin": self.base,
                           "permissions": ["geolocation", "sensors", "videoCapture"]})
        self.page.send("Page.addScriptToEvaluateOnNewDocument", {"source": TIMING_PROBE})
        self.shots = 0

    def close(self):
        self.browser.close()

    def turn(self, landscape):
        """The phone held upright or on its side: the page's size and the screen's angle."""
        w, h = VIEWPORT["width"], VIEWPORT["height"]
        size = {"width": h, "height": w} if landscape else {"width": w, "height": h}
        angle = {"type": "landscapePrimary", "angle": 90} if landscape else {
            "type": "portraitPrimary", "angle": 0}
        self.page.send("Emulation.setDeviceMetricsOverride",
                       {**size, "deviceScaleFactor": 1, "mobile": True,
                        "screenOrientation": angle})

    def shot(self, name):
        self.shots += 1
        return self.page.screenshot(save_as=str(self.out / f"{self.shots:02d}-{name}.png"))

    def launch(self, path="index.html", timeout=60):
        """Navigates and waits for the app's first frame and its start button."""
        self.page.navigate(self.base + path, timeout)
        self.page.wait_for("document.getElementById('cover').classList.contains('ready')",
                           timeout)
        self.page.wait_for("window.__tgTiming.firstFrame !== null", timeout)

    def relaunch(self):
        """The app loaded again and started, settled on its first screen."""
        self.launch()
        self.start()
        settle(1.5)

    def start(self):
        x, y = VIEWPORT["width"] / 2, VIEWPORT["height"] / 2
        self.page.tap(x, y)
        self.page.wait_for("document.getElementById('cover').classList.contains('gone')", 10)


def budgets(checks, s, site):
    wasm_mb = os.path.getsize(site / "tourguide-web.wasm") / 1e6
    checks.check("the .wasm fits its budget", wasm_mb <= WASM_BUDGET_MB,
                 f"{wasm_mb:.2f} MB of {WASM_BUDGET_MB} MB")
    # The blank page first, so both navigations find the browser equally warm.
    s.page.navigate(s.base + "__blank.html")
    s.page.wait_for("window.__tgTiming.firstPaint !== null")
    blank_ms = s.page.eval("window.__tgTiming.firstPaint")
    sent = s.server.sent
    s.launch()
    startup = (s.server.sent - sent) / 1e6
    frame_ms = s.page.eval("window.__tgTiming.firstFrame")
    raw = sum(os.path.getsize(site / name) for name in s.page.eval(
        "performance.getEntriesByType('resource').map(e => e.name.split('/').pop())"
        ".concat(['index.html'])") if (site / name).is_file()) / 1e6
    checks.check("the start-up download fits its budget", startup <= STARTUP_BUDGET_MB,
                 f"{startup:.2f} MB of {STARTUP_BUDGET_MB} MB sent compressed ({raw:.2f} MB "
                 "of files)")
    checks.check("the first frame comes within its budget of the blank page's",
                 frame_ms - blank_ms <= FIRST_FRAME_BUDGET_MS,
                 f"first frame {frame_ms:.0f} ms after navigation, the page without the app "
                 f"{blank_ms:.0f} ms; {frame_ms - blank_ms:.0f} ms of {FIRST_FRAME_BUDGET_MS} ms")


def start_tap(checks, s):
    before = s.shot("cover")
    s.start()
    after = s.shot("started")
    checks.check("the start tap lifts the cover", after.differs(before, (0.1, 0.1, 0.9, 0.9)))
    states = s.page.eval("(window.__tgAudio || []).map(c => c.state)")
    checks.check("the start tap leaves no sound suspended",
                 all(state == "running" for state in states), f"audio contexts: {states}")


def manifest(checks, s):
    m = s.page.eval("fetch('manifest.webmanifest').then(r => r.json())")
    checks.check("the manifest opens standalone in both orientations",
                 m.get("display") == "standalone" and m.get("orientation") == "any", json.dumps(
                     {k: m.get(k) for k in ("display", "orientation")}))
    statuses = s.page.eval(
        "Promise.all(%s.map(i => fetch(i.src).then(r => r.status)))" % json.dumps(m["icons"]))
    checks.check("the manifest's icons are served", statuses and all(x == 200 for x in statuses),
                 str(statuses))


def offline(checks, s, site):
    """After one visit online, the guide starts with the server gone, with what was opened."""
    sent = s.server.sent
    s.page.wait_for("navigator.serviceWorker.ready.then(r => !!r.active)", 30)
    print(f"     the service worker's copy of the app took {(s.server.sent - sent) / 1e6:.2f} MB")
    content = sorted(p.name for p in (site / "assets").iterdir())
    opened, unopened = content[0], content[-1]
    # Opened under the worker's control, as the app fetches a panorama when it is first wanted.
    s.launch()
    status = s.page.eval(f"fetch('assets/{opened}').then(r => r.status)")
    checks.check("content is fetched on demand", status == 200, f"assets/{opened}: {status}")
    s.server.stop()
    try:
        # The manifest's start address, as an installed app opens it.
        s.launch(path="", timeout=30)
        checks.check("the app starts offline from its service worker", True)
    except ProtocolError as e:
        checks.check("the app starts offline from its service worker", False, str(e))
        return
    status = s.page.eval(f"fetch('assets/{opened}').then(r => r.status, () => 'failed')")
    checks.check("content opened before is there offline", status == 200, str(status))
    status = s.page.eval(f"fetch('assets/{unopened}').then(r => r.status, () => 'failed')")
    checks.check("content never opened is not kept", status == "failed", str(status))


def fixture_paths(checks, s):
    """The stand-in's colours follow touches, the emulated location and the device's turns."""
    region = (0.3, 0.3, 0.7, 0.7)
    s.page.send("Emulation.setGeolocationOverride",
                {"latitude": 14.05, "longitude": 99.3, "accuracy": 5})
    s.page.send("DeviceOrientation.setDeviceOrientationOverride",
                {"alpha": 180, "beta": 90, "gamma": 0})
    s.page.tap(VIEWPORT["width"] / 2, VIEWPORT["height"] / 2)
    s.page.wait_for("window.fixtureState && fixtureState.latitude !== null && "
                    "fixtureState.alpha !== null && fixtureState.touched")
    r, g, b = s.shot("fixture").mean(*region)
    checks.check("the emulated walk, turn and touch reach the page", r > 100 and 100 < b < 160 and g > 150,
                 f"mean colour {r:.0f} {g:.0f} {b:.0f}")
    launches = s.page.eval("fixtureState.launches")
    s.launch()
    checks.check("the store survives a reload", s.page.eval("fixtureState.launches") == launches + 1,
                 f"{launches} then {s.page.eval('fixtureState.launches')}")


def settle(seconds=1.0):
    """Real frames for the app's own transitions (a covered scene change takes a few)."""
    time.sleep(seconds)


CENTRE = (0.2, 0.3, 0.8, 0.7)


def first_launch(checks, s, layout):
    """The tutorial, skipped; the language popup of a first launch; English chosen."""
    settle()
    tutorial = s.shot("tutorial")
    (skip,) = layout.where(["frames 1"], ["TutorialCanvas/ButtonSkip"])
    s.page.tap(*skip)
    settle(1.5)
    popup = s.shot("language-popup")
    checks.check("skipping the tutorial opens the menu with the language popup",
                 popup.differs(tutorial, CENTRE))
    (english,) = layout.where(["frames 1", "press OnButtonSkip", "frames 8"],
                              ["MainCanvas/PopupChangeLanguage/Panel/ButtonEnglish"])
    s.page.tap(*english)
    settle()
    menu = s.shot("menu-en")
    checks.check("choosing English closes the language popup", menu.differs(popup, CENTRE))
    return menu


def menu_popup(checks, s, layout, menu):
    """The route menu opens over the main menu and its home button closes it again."""
    (route,) = layout.where(MENU_EN, ["MainCanvas/Base/ButtonRoute"])
    s.page.tap(*route)
    settle()
    popup = s.shot("route-popup")
    checks.check("the route button opens its popup", popup.differs(menu, CENTRE))
    (home,) = layout.where(MENU_EN + ["press OnButtonRoute", "frames 30"],
                           ["MainCanvas/PopupRoute/ButtonHome"])
    s.page.tap(*home)
    settle()
    back = s.shot("route-closed")
    checks.check("its home button closes it", not back.differs(menu, CENTRE) and
                 back.differs(popup, CENTRE))


def info_popup_photo(checks, s, layout):
    """An information popup's photo is not in the first download: it is fetched when the popup
    first shows it, and drawn once it is here."""
    (route,) = layout.where(MENU_EN, ["MainCanvas/Base/ButtonRoute"])
    s.page.tap(*route)
    settle()
    (topic,) = layout.where(MENU_EN + ["press OnButtonRoute", "frames 30"],
                            ["MainCanvas/PopupRoute/ButtonTopic0"])
    s.page.tap(*topic)
    settle()
    page = s.shot("topic-page")
    (entry,) = layout.where(MENU_EN + ["press OnButtonRoute", "frames 30",
                                       "press OnButtonRouteTopic 0", "frames 30"],
                            ["MainCanvas/PopupNature/Content/Entry0"])
    s.page.tap(*entry)
    settle(2.0)
    popup = s.shot("info-popup")
    fetched = s.page.eval("performance.getEntriesByType('resource')"
                          ".filter(e => e.name.includes('/assets/photo_')).length")
    checks.check("the information popup fetches its photo when it first shows", fetched > 0,
                 f"{fetched} photos fetched")
    checks.check("the information popup opens over the topic page", popup.differs(page, CENTRE))
    # Back to the menu for the cases after this one.
    s.relaunch()


def until(test, timeout=60):
    """Polls test() (which may take a screenshot) until it passes or the time is up."""
    deadline = time.time() + timeout
    while True:
        result = test()
        if result or time.time() > deadline:
            return result
        time.sleep(0.2)


# The band across the middle of the screen where the notice of what cannot be fetched stands.
NOTICE = (0.1, 0.48, 0.9, 0.52)


def photo_after_offline(checks, s, layout):
    """A photo that could not be fetched (out of signal) is fetched again when the popup shows
    it once the signal is back; meanwhile the visitor is told why."""
    s.relaunch()
    s.server.refuse = "/assets/photo_"
    before = s.shot("menu-before-offline")
    lines = MENU_EN + ["press OnButtonRoute", "frames 30"]
    (route,) = layout.where(MENU_EN, ["MainCanvas/Base/ButtonRoute"])
    s.page.tap(*route)
    settle()
    (topic,) = layout.where(lines, ["MainCanvas/PopupRoute/ButtonTopic1"])
    s.page.tap(*topic)
    settle()
    lines += ["press OnButtonRouteTopic 1", "frames 30"]
    (entry,) = layout.where(lines, ["MainCanvas/PopupDino/Content/Entry0"])
    s.page.tap(*entry)
    told = until(lambda: s.shot("photo-offline").mean(*NOTICE)[0] < 120, 30)
    checks.check("a photo that cannot be fetched tells the visitor why", told)
    with s.server.lock:
        s.server.asked.clear()
    s.server.refuse = None
    # Back in signal: the popup still shows the photo's place, which asks for it again.
    fetched = until(lambda: any(p.startswith("/assets/photo_") for p in s.server.asked), 90)
    checks.check("back in signal the photo is fetched again", fetched, str(s.server.asked[:5]))
    gone = until(lambda: s.shot("photo-online").mean(*NOTICE)[0] > 120, 30)
    checks.check("and the notice goes", gone)
    s.relaunch()


def store_after_reload(checks, s, menu):
    """The stored tutorial and language hold after a reload: the English menu at once."""
    s.relaunch()
    again = s.shot("menu-after-reload")
    checks.check("the store survives a reload (no tutorial, no language popup)",
                 not again.differs(menu, CENTRE, threshold=12))


def map_walk_to_guide(checks, s, layout):
    """On the map a walk (the emulated location) comes into pin 0's radius; a tap on its marker
    opens the guide."""
    start = WALK[0]
    s.page.send("Emulation.setGeolocationOverride",
                {"latitude": start[0], "longitude": start[1], "accuracy": 5})
    (map_button,) = layout.where(MENU_EN, ["MainCanvas/Base/ButtonMap"])
    s.page.tap(*map_button)
    settle(3)
    before = s.shot("map")
    for lat, lon in WALK[1:]:
        s.page.send("Emulation.setGeolocationOverride",
                    {"latitude": lat, "longitude": lon, "accuracy": 5})
        settle(0.6)
    settle(2)
    near = s.shot("map-near-pin")
    checks.check("the map follows the walk", near.differs(before, CENTRE, threshold=3))
    lines = MENU_EN + ["press OnButtonStartAR", f"gps {start[0]} {start[1]}", "seconds 2.5"]
    lines += [f"gps {lat} {lon}\nseconds 0.6" for lat, lon in WALK[1:]] + ["seconds 2"]
    (pin,) = layout.where(lines, ["Features/0"])
    # An ordinary tap of a fifth of a second, however slowly the page draws its frames.
    s.page.tap(*pin, hold=0.2)
    settle(2)
    guide = s.shot("guide")
    checks.check("a tap on the pin's marker opens the guide",
                 guide.differs(near, (0.0, 0.0, 1.0, 1.0), threshold=12))


def level_horizon(shot):
    """Whether the panorama stands upright: sky above, ground below, alike left and right."""
    gap = lambda a, b: max(abs(x - y) for x, y in zip(a, b))
    vertical = gap(shot.mean(0.3, 0.15, 0.7, 0.3), shot.mean(0.3, 0.7, 0.7, 0.85))
    sideways = gap(shot.mean(0.1, 0.3, 0.2, 0.7), shot.mean(0.8, 0.3, 0.9, 0.7))
    return vertical > sideways + 20, f"top to bottom {vertical:.0f}, left to right {sideways:.0f}"


# A phone held on its right side at the horizon (landscape-primary), facing north, then east:
# the readings of the device, whose natural frame is portrait.
SIDEWAYS_NORTH = {"alpha": 90, "beta": 0, "gamma": -90}
SIDEWAYS_EAST = {"alpha": 0, "beta": 0, "gamma": -90}


def viewer_turns(checks, s, layout):
    """The 360 viewer in gyroscope mode follows the emulated device orientation, held sideways
    as a landscape viewer is: the picture stands upright and turns with the phone."""
    s.page.send("DeviceOrientation.setDeviceOrientationOverride", SIDEWAYS_NORTH)
    s.relaunch()
    (vr,) = layout.where(MENU_EN, ["MainCanvas/Base/ButtonVR"])
    s.page.tap(*vr)
    settle(1)
    # The viewer asks for landscape: the visitor turns the phone.
    s.turn(landscape=True)
    settle(2)
    viewer_lines = MENU_EN + ["press OnButtonStartVR", "frames 10"]
    step, gyro_on = layout.where(viewer_lines, ["CanvasTutorial/ButtonNextStep",
                                                "CanvasUI/ButtonGyroOn"], landscape=True)
    for _ in range(3):
        s.page.tap(*step)
        settle(0.5)
    s.page.tap(*gyro_on)
    settle(2)
    ahead = s.shot("viewer-ahead")
    upright, detail = level_horizon(ahead)
    checks.check("a phone held sideways shows the panorama upright", upright, detail)
    s.page.send("DeviceOrientation.setDeviceOrientationOverride", SIDEWAYS_EAST)
    settle(1)
    turned = s.shot("viewer-turned")
    s.page.send("DeviceOrientation.setDeviceOrientationOverride", SIDEWAYS_NORTH)
    settle(1)
    back = s.shot("viewer-ahead-again")
    s.turn(landscape=False)
    checks.check("turning the phone turns the panorama", turned.differs(ahead, CENTRE) and
                 not back.differs(ahead, CENTRE, threshold=6))


def camera_view(checks, s, layout):
    """The camera plane shows the browser's camera (Chromium's stand-in device) as it moves."""
    s.relaunch()
    (camera,) = layout.where(MENU_EN, ["MainCanvas/Base/ButtonCamera"])
    s.page.tap(*camera)
    settle(2)
    (plane,) = layout.where(MENU_EN + ["press OnButtonOpen ARScene", "frames 5"],
                            ["MainCanvas/ButtonCameraPlane"])
    s.page.tap(*plane)
    settle(3)
    first = s.shot("camera-plane")
    settle(1)
    later = s.shot("camera-plane-later")
    moved = later.changed(first, CENTRE)
    checks.check("the camera plane shows the live camera", moved > 0.01,
                 f"{100 * moved:.1f}% of the picture changed in a second")


def app_paths(checks, s, runner):
    layout = Layout(runner)
    menu = first_launch(checks, s, layout)
    menu_popup(checks, s, layout, menu)
    store_after_reload(checks, s, menu)
    info_popup_photo(checks, s, layout)
    photo_after_offline(checks, s, layout)
    map_walk_to_guide(checks, s, layout)
    viewer_turns(checks, s, layout)
    camera_view(checks, s, layout)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--site", default=str(ROOT / "tourguide-web"))
    ap.add_argument("--fixture", action="store_true",
                    help="the page around the stand-in app instead of the app")
    ap.add_argument("--chromium", default=None)
    ap.add_argument("--out", default=None, help="where the screenshots go")
    ap.add_argument("--runner", default=str(ROOT / "build" / "release" / "app" / "tourguide"),
                    help="the native headless runner, which tells where the controls show")
    args = ap.parse_args()

    chromium = find_chromium(args.chromium)
    work = Path(tempfile.mkdtemp(prefix="tg-web-test-"))
    site = Path(args.site)
    if args.fixture:
        app = work / "app"
        app.mkdir()
        shutil.copy(ROOT / "tests" / "web" / "fixture" / "tourguide-web.js", app)
        (app / "tourguide-web.wasm").write_bytes(os.urandom(256 * 1024))
        site = work / "site"
        if os.spawnv(os.P_WAIT, sys.executable, [sys.executable, str(ROOT / "tools" /
                     "build-web-site"), str(site), "--no-build", "--app-dir", str(app)]) != 0:
            sys.exit("chromium_test: the fixture site was not built")
    if not args.fixture and not os.access(args.runner, os.X_OK):
        sys.exit(f"chromium_test: no native runner at {args.runner} (cmake --build --preset release)")
    if not (site / "index.html").is_file():
        sys.exit(f"chromium_test: no site at {site} (tools/build-web-site)")
    out = Path(args.out) if args.out else work / "screenshots"
    out.mkdir(parents=True, exist_ok=True)

    server = Server(site)
    checks = Checks()
    s = Session(chromium, server, out)
    try:
        budgets(checks, s, site)
        manifest(checks, s)
        start_tap(checks, s)
        if args.fixture:
            fixture_paths(checks, s)
        else:
            app_paths(checks, s, args.runner)
        offline(checks, s, site)
    except ProtocolError as e:
        checks.check("the browser answered", False, str(e))
    finally:
        s.close()
        server.stop()
    if args.out or checks.failed:
        print(f"screenshots: {out}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{checks.passed} passed, {checks.failed} failed")
    sys.exit(1 if checks.failed else 0)


if __name__ == "__main__":
    main()
