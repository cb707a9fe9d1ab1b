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
# Phones of 19.5:9 held upright and on their side, at three device pixels to a CSS pixel.
PHONE_SHAPES = [(390, 844), (844, 390)]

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
    layout code on a screen of the page's size in CSS pixels (the app's screen in the page)."""

    def __init__(self, runner):
        self.runner = runner

    def run(self, lines, page, landscape):
        """The runner's output after lines, its screen the page's size (width, height). The
        runner's screen turns with the app (the viewer wants landscape), the page only when the
        visitor turns the phone: in landscape the runner starts from the page's sides swapped."""
        script = Path(tempfile.mkdtemp(prefix="tg-where-")) / "where.script"
        script.write_text("\n".join(lines) + "\n")
        w, h = page if page else (VIEWPORT["width"], VIEWPORT["height"])
        screen = f"{h}x{w}" if landscape else f"{w}x{h}"
        out = subprocess.run([self.runner, "--headless", "--screen", screen, "--script",
                              str(script), "--data-dir", str(script.parent), "--camera", "test"],
                             capture_output=True, text=True, timeout=120)
        shutil.rmtree(script.parent, ignore_errors=True)
        return [line.strip() for line in out.stdout.splitlines()]

    def where(self, lines, refs, landscape=False, page=None):
        """The centres of refs in CSS pixels; page is the page's (width, height), the portrait
        viewport unless given (turned when landscape)."""
        if landscape and not page:
            page = (VIEWPORT["height"], VIEWPORT["width"])
        found = {}
        out = self.run(lines + [f"where {r}" for r in refs], page, landscape)
        for line in out:
            if line.startswith("where ") and ": " in line:
                ref, xy = line[len("where "):].rsplit(": ", 1)
                found[ref] = tuple(float(v) for v in xy.split())
        missing = [r for r in refs if r not in found]
        if missing:
            raise ProtocolError(f"the runner did not place {missing}: {out[-12:]}")
        return [found[r] for r in refs]

    def bounds(self, lines, refs, page, landscape=False):
        """The rectangles of refs after lines: {ref: (left, top, right, bottom) or None}."""
        found = {}
        for line in self.run(lines + [f"bounds {r}" for r in refs], page, landscape):
            if line.startswith("bounds ") and ": " in line:
                ref, box = line[len("bounds "):].rsplit(": ", 1)
                found[ref] = None if box == "none" else tuple(int(v) for v in box.split())
        return found

    def buttons(self, lines, page, landscape=False):
        """Every button a press reaches after lines: {ref: (left, top, right, bottom)}."""
        found = {}
        for line in self.run(lines + ["buttons"], page, landscape):
            if line.startswith("button ") and ": " in line:
                ref, box = line[len("button "):].rsplit(": ", 1)
                found[ref] = tuple(int(v) for v in box.split())
        return found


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

    def turn(self, landscape, phone=None, density=1):
        """The phone held upright or on its side: the page's size and the screen's angle. phone
        is its (width, height) upright, the portrait viewport unless given."""
        w, h = phone or (VIEWPORT["width"], VIEWPORT["height"])
        size = {"width": h, "height": w} if landscape else {"width": w, "height": h}
        angle = {"type": "landscapePrimary", "angle": 90} if landscape else {
            "type": "portraitPrimary", "angle": 0}
        self.page.send("Emulation.setDeviceMetricsOverride",
                       {**size, "deviceScaleFactor": density, "mobile": True,
                        "screenOrientation": angle})
        self.size = (size["width"], size["height"])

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

    def back(self):
        """The browser's back button (Android's back gesture): the previous history entry."""
        history = self.page.send("Page.getNavigationHistory")
        entry = history["entries"][history["currentIndex"] - 1]
        self.page.send("Page.navigateToHistoryEntry", {"entryId": entry["id"]})

    def start(self):
        x, y = self.size[0] / 2, self.size[1] / 2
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
    # The tutorial was finished before (tutorial_once).
    viewer_lines = MENU_EN + ["pref set First int 1", "press OnButtonStartVR", "frames 10"]
    (gyro_on,) = layout.where(viewer_lines, ["CanvasUI/ButtonGyroOn"], landscape=True)
    s.page.tap(*gyro_on)
    settle(2)
    ahead = s.shot("viewer-ahead")
    s.page.send("DeviceOrientation.setDeviceOrientationOverride", SIDEWAYS_EAST)
    settle(1)
    turned = s.shot("viewer-turned")
    # The demo's first panorama shows open sky to the east (north is the falls' rock face).
    upright, detail = level_horizon(turned)
    checks.check("a phone held sideways shows the panorama upright", upright, detail)
    s.page.send("DeviceOrientation.setDeviceOrientationOverride", SIDEWAYS_NORTH)
    settle(1)
    back = s.shot("viewer-ahead-again")
    s.turn(landscape=False)
    checks.check("turning the phone turns the panorama", turned.differs(ahead, CENTRE) and
                 not back.differs(ahead, CENTRE, threshold=6))


def tutorial_once(checks, s, layout):
    """The viewer's tutorial, once finished, stays finished when the page has gone away (the
    store is saved as the page is hidden and closed)."""
    s.relaunch()
    (vr,) = layout.where(MENU_EN, ["MainCanvas/Base/ButtonVR"])

    def open_viewer(name):
        s.page.tap(*vr)
        settle(1)
        s.turn(landscape=True)
        settle(3)
        return s.shot(name)

    first = open_viewer("viewer-tutorial")
    (step,) = layout.where(MENU_EN + ["press OnButtonStartVR", "frames 10"],
                           ["CanvasTutorial/ButtonNextStep"], landscape=True)
    for _ in range(3):
        s.page.tap(*step)
        settle(0.5)
    settle(1)
    done = s.shot("viewer-tutorial-done")
    s.turn(landscape=False)
    s.relaunch()
    again = open_viewer("viewer-again")
    s.turn(landscape=False)
    checks.check("the finished viewer tutorial stays finished after a reload",
                 done.differs(first, CENTRE) and not again.differs(done, CENTRE, threshold=6))


def back_button(checks, s, layout):
    """The phone's back button is the app's back key: it closes the route menu and leaves the
    page only from the menu's base page, where the app ends, to the page before the guide."""
    s.page.navigate(s.base + "__blank.html")
    s.relaunch()
    menu = s.shot("back-menu")
    (route,) = layout.where(MENU_EN, ["MainCanvas/Base/ButtonRoute"])
    s.page.tap(*route)
    settle()
    popup = s.shot("back-route")
    s.back()
    settle()
    closed = s.shot("back-route-closed")
    here = s.page.eval("location.pathname")
    checks.check("the back button closes the route menu and the guide stays",
                 popup.differs(menu, CENTRE) and not closed.differs(menu, CENTRE) and
                 here.endswith("/index.html"), here)
    s.back()
    try:
        s.page.wait_for("location.pathname.endsWith('/__blank.html')", 30)
        left = True
    except ProtocolError:
        left = False
    checks.check("the back button on the menu's base page leaves for the page before", left)


def console_levels(checks, s):
    """The app's log lines reach the page's console at the level their text says."""
    lines = []
    for e in s.browser.events:
        if e["method"] != "Runtime.consoleAPICalled":
            continue
        text = " ".join(str(a.get("value", "")) for a in e["params"].get("args", []))
        if text.startswith("log: "):
            lines.append((e["params"]["type"], text))
    wrong = [(kind, text) for kind, text in lines
             if kind != ("error" if text.startswith("log: Error: ") else "log")]
    checks.check("the app's log lines reach the console at their own level", lines and not wrong,
                 f"{len(lines)} lines" + (f", wrong: {wrong[:3]}" if wrong else ""))


def phone_shapes(checks, s, layout):
    """A 19.5:9 phone upright and on its side, at three device pixels a CSS pixel, from a first
    launch: on each screen every button shows inside the page and a real tap on one works."""
    tutorial = ["frames 1"]
    language = tutorial + ["press OnButtonSkip", "frames 8"]
    # Half a second between presses: quicker ones at one place would be a double click.
    routes = MENU_EN + ["press OnButtonRoute", "seconds 0.6"]
    topic = routes + ["press OnButtonRouteTopic 0", "seconds 0.6"]
    info = topic + ["press OnButtonInfo", "seconds 1"]
    # The visitor keeps the phone as it is; the page keeps its shape in the viewer too.
    viewer = MENU_EN + ["press OnButtonStartVR", "frames 10", "turn portrait"]
    walk = [
        # The runner's lines to the screen, the control tapped there, texts that show whole.
        (tutorial, "TutorialCanvas/ButtonSkip", ["TutorialCanvas/Pages/Page1"]),
        (language, "MainCanvas/PopupChangeLanguage/Panel/ButtonEnglish", []),
        (MENU_EN, "MainCanvas/Base/ButtonLanguage", ["MainCanvas/Base/EN/Title"]),
        (MENU_EN + ["press OnButtonChangeLanguage"],
         "MainCanvas/PopupChangeLanguage/Panel/ButtonClose", []),
        (MENU_EN, "MainCanvas/Base/ButtonRoute", []),
        (routes, "MainCanvas/PopupRoute/ButtonTopic0", ["MainCanvas/PopupRoute/EN/Title"]),
        (topic, "MainCanvas/PopupNature/Content/Entry0", ["MainCanvas/PopupNature/EN/Title"]),
        (info, "MainCanvas/PopupInfo/ButtonNext", ["MainCanvas/PopupInfo/EN/Title"]),
        (info, "MainCanvas/PopupInfo/ButtonClose", []),
        (topic, "MainCanvas/PopupNature/ButtonHome", []),
        (routes, "MainCanvas/PopupRoute/ButtonHome", []),
        (MENU_EN, "MainCanvas/Base/ButtonPassport", []),
        (MENU_EN + ["press OnButtonPassport"], "MainCanvas/PopupPassport/ButtonHome",
         ["MainCanvas/PopupPassport/EN/Title"]),
        (MENU_EN, "MainCanvas/Base/ButtonVR", []),
    ] + [
        (viewer + ["press OnButtonNextStepTutorial", "seconds 0.6"] * k,
         "CanvasTutorial/ButtonNextStep",
         [f"CanvasTutorial/StepEN{k}"] + ([f"CanvasTutorial/StepEN{k}/Picture"] if k else []))
        for k in range(3)
    ] + [
        (viewer + ["press OnButtonNextStepTutorial", "seconds 0.6"] * 3, "CanvasUI/ButtonBack", []),
        (MENU_EN, "MainCanvas/Base/ButtonMap", []),
        (MENU_EN + ["press OnButtonStartAR", "frames 10"], "MainCanvas/ButtonBack",
         ["MainCanvas/ReadOut"]),
    ]
    whole = (0.0, 0.0, 1.0, 1.0)
    for w, h in PHONE_SHAPES:
        shape = f"{w}x{h}"
        # A first launch: the stored keys of the cases before are gone.
        s.page.navigate(s.base + "__blank.html")
        s.page.send("Storage.clearDataForOrigin",
                    {"origin": s.base.rstrip("/"), "storageTypes": "indexeddb"})
        s.turn(landscape=w > h, phone=(min(w, h), max(w, h)), density=3)
        s.launch()
        s.start()
        settle(1.5)
        before = s.shot(f"{shape}-start")
        for n, (lines, ref, texts) in enumerate(walk):
            shown = layout.buttons(lines, (w, h))
            cut = {r: box for r, box in shown.items()
                   if box[0] < -1 or box[1] < -1 or box[2] > w + 1 or box[3] > h + 1}
            boxes = layout.bounds(lines, texts, (w, h))
            cut.update({r: box for r, box in boxes.items()
                        if not box or box[0] < -1 or box[1] < -1 or box[2] > w + 1 or
                        box[3] > h + 1})
            if not checks.check(f"{shape}: {ref} and the rest of its screen show whole",
                                ref in shown and not cut, str(cut) if cut else ""):
                break
            box = shown[ref]
            s.page.tap((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
            settle(2 if "Map" in ref or "VR" in ref or ref.startswith("CanvasUI") else 1)
            after = s.shot(f"{shape}-{n:02d}")
            moved = after.changed(before, whole)
            if not checks.check(f"{shape}: a tap on {ref} works", moved > 0.002,
                                f"{100 * moved:.1f}% of the page changed"):
                break
            before = after
    s.turn(landscape=False)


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
    tutorial_once(checks, s, layout)
    viewer_turns(checks, s, layout)
    camera_view(checks, s, layout)
    back_button(checks, s, layout)
    phone_shapes(checks, s, layout)
    console_levels(checks, s)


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
