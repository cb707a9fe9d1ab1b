#!/usr/bin/env python3
"""Drives the real window as a person does: a private X server (Xvfb) with a window manager
(openbox), real clicks, drags, wheel notches and key presses sent as X events (xdotool, through
XTest), screenshots of the screen read by region.

Each case runs a script of person/ in the window; the script sets the scene up and hands the
window over (`input SECONDS`, SECONDS being only a bound); this file then acts as the person.
While the window takes input it talks to the app through the app's standard input, one line at
a time, each answered by a line starting with "input: " (app/person_commands.cpp):

    sync          answered once the events sent before it have been handled and drawn
    await COND    answered in the first frame in which `expect COND` holds
    end           ends the input; the script goes on
    any other script command (`where REF`, `print REF`, `expect ...`), run between frames

So a case never sleeps for the app: it acts, then waits for the state it checks (with generous
bounds, for slow and loaded machines).

    person_test.py TOURGUIDE CASE WORK_DIR      (exit 77: skipped, no X server here)
    person_test.py --list                       (the cases, for CMake)

A case is a function `case_NAME(desk, app, ...)` below, with its script named in CASES and its
options: "standins", desktop programs put first on PATH as shell snippets (xdg-open records
its arguments unless the case says otherwise), "camera", the app's `--camera` (none), and
"args", further options of the app's launch (`--platform desktop`).
"""

import os
import queue
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(HERE, "person")
# How long any one answer of the app may take; generous, for a loaded two-core machine.
PATIENCE = 90


class Skip(Exception):
    pass


class Failed(Exception):
    pass


# [SECTION] The desktop: an X server, a window manager, X events and screenshots


class Desktop:
    """An X server with a window manager, for one case. The screen is large enough for every
    window shape the cases try."""

    def __init__(self, work):
        for tool in ("Xvfb", "openbox", "xdotool", "xwd", "xwininfo", "xprop"):
            if not shutil.which(tool):
                raise Skip(tool + " is not installed")
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.time() + 30
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            raise Skip("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display, SDL_VIDEODRIVER="x11")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The window manager is ready once it has claimed the root window.
        deadline = time.time() + 30
        while time.time() < deadline:
            probe = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")
            if "window id" in probe.stdout:
                break
            time.sleep(0.05)
        self.work = work
        self.wid = None

    def close(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()

    def run(self, *argv):
        return subprocess.run([str(a) for a in argv], env=self.env, capture_output=True, text=True)

    def window(self):
        """The app's window, once it is mapped (xdotool waits for it)."""
        if not self.wid:
            found = self.run("xdotool", "search", "--sync", "--onlyvisible", "--name", "tour guide")
            if not found.stdout.split():
                raise Failed("the window did not appear")
            self.wid = found.stdout.split()[0]
        return self.wid

    def geometry(self):
        info = self.run("xwininfo", "-id", self.window()).stdout
        get = lambda key: int(info.split(key)[1].split()[0])
        return (get("Absolute upper-left X:"), get("Absolute upper-left Y:"), get("Width:"),
                get("Height:"))

    def move(self, x, y):
        # xdotool's --sync waits for the pointer to move, which it never does when it is there
        # already (xdotool gives up after 15 s).
        ox, oy, _, _ = self.geometry()
        at = self.run("xdotool", "getmouselocation", "--shell").stdout.split()
        if "X=%d" % (ox + x) in at and "Y=%d" % (oy + y) in at:
            return
        self.run("xdotool", "mousemove", "--sync", "--window", self.window(), x, y)

    def click(self, x, y, button=1, repeat=1, hold=0.0):
        """Window points, origin top-left, as `where` prints them. With hold, the button stays
        down that long, as a person's finger does (a span of the person's, not a wait for the
        app)."""
        self.move(x, y)
        if hold:
            # One xdotool run, so that starting a second program on a loaded machine does not
            # lengthen the hold.
            self.run("xdotool", "mousedown", button, "sleep", hold, "mouseup", button)
        else:
            self.run("xdotool", "click", "--repeat", repeat, "--delay", 80, button)

    def drag(self, x1, y1, x2, y2, steps=12, before_lifting=None):
        """With before_lifting (say, the app's sync), the pointer rests at the end until the
        app has seen it there, as a hand that stops before it lets go."""
        self.move(x1, y1)
        self.run("xdotool", "mousedown", 1)
        for i in range(1, steps + 1):
            self.move(x1 + (x2 - x1) * i // steps, y1 + (y2 - y1) * i // steps)
        if before_lifting:
            before_lifting()
        self.run("xdotool", "mouseup", 1)

    def wheel(self, x, y, notches):
        """Notches away from the person (positive) zoom in, towards them zoom out."""
        self.move(x, y)
        self.run("xdotool", "click", "--repeat", abs(notches), "--delay", 60,
                 4 if notches > 0 else 5)

    def key(self, name, hold=0.0):
        self.run("xdotool", "windowactivate", "--sync", self.window())
        if hold:
            self.run("xdotool", "keydown", name)
            # Holding a key is itself a span of time: the visitor walks while it is down.
            time.sleep(hold)
            self.run("xdotool", "keyup", name)
        else:
            self.run("xdotool", "key", name)

    def resize(self, w, h):
        self.run("xdotool", "windowsize", "--sync", self.window(), w, h)

    def screenshot(self, save=None):
        """The whole screen as (width, height, at(x, y) -> (r, g, b)); saved as a PNG when
        asked."""
        raw = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True).stdout
        header = struct.unpack(">25I", raw[:100])
        size, width, height = header[0], header[4], header[5]
        bits, line = header[11], header[12]
        red, green, blue = header[14], header[15], header[16]
        colours = header[19]
        pixels = raw[size + colours * 12:]
        step = bits // 8
        if step not in (3, 4):
            raise Failed("expected a 24- or 32-bit screen, got %d bits" % bits)
        order = "little" if header[7] == 0 else "big"

        def shift(mask):
            return (mask & -mask).bit_length() - 1

        rs, gs, bs = shift(red), shift(green), shift(blue)

        def at(x, y):
            start = y * line + x * step
            v = int.from_bytes(pixels[start:start + step], order)
            return ((v & red) >> rs, (v & green) >> gs, (v & blue) >> bs)

        if save:
            write_png(save, width, height, at)
        return width, height, at


def write_png(path, width, height, at, box=None):
    """The screen, or the box (x, y, w, h) of it, as a PNG (for a person to look at, or OCR)."""
    x0, y0, w, h = box or (0, 0, width, height)
    rows = b"".join(b"\0" + bytes(c for x in range(x0, x0 + w) for c in at(x, y))
                    for y in range(y0, y0 + h))
    chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data +
                                struct.pack(">I", zlib.crc32(kind + data)))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def share(shot, box, test):
    """How much of the box (x, y, w, h) of the screenshot passes test(r, g, b)."""
    _, _, at = shot
    x0, y0, w, h = box
    n = hits = 0
    for y in range(y0, y0 + h, 4):
        for x in range(x0, x0 + w, 4):
            n += 1
            hits += test(*at(x, y))
    return hits / max(n, 1)


def not_black(r, g, b):
    return r + g + b > 60


def dark(r, g, b):
    # The labels' near-black ink; the grey of a stamp, a bar or a button is far lighter.
    return max(r, g, b) < 70


def ink_rows(shot, origin, box):
    """The rows (window points) of the box (left, top, right, bottom) that hold dark ink."""
    _, _, at = shot
    ox, oy = origin
    left, top, right, bottom = box
    return [y for y in range(top, bottom)
            if any(dark(*at(ox + x, oy + y)) for x in range(left, right))]


def lines_of(rows):
    """How many lines of text the ink rows make: runs of rows with gaps between them."""
    return sum(1 for i, y in enumerate(rows) if i == 0 or y > rows[i - 1] + 1)


# [SECTION] The app: its output read on a thread, the driving lines written to its input


class App:
    def __init__(self, argv, env):
        self.proc = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.lines = []
        self.where = []  # (x, y) of every `where` line, in order
        self.checks = []
        self._queue = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            sys.stdout.write(line)
            sys.stdout.flush()
            self._queue.put(line.rstrip("\n"))
        self._queue.put(None)

    def next_line(self, what):
        try:
            line = self._queue.get(timeout=PATIENCE)
        except queue.Empty:
            raise Failed("no word from the app in %d s while waiting for %s" % (PATIENCE, what))
        if line is None:
            raise Failed("the app ended while waiting for " + what)
        self.lines.append(line)
        text = line.strip()
        if text.startswith("where ") and ": " in text and " corners: " not in text:
            x, y = text.rsplit(": ", 1)[1].split()
            self.where.append((int(x), int(y)))
        return text

    def until(self, test, what):
        """Reads the app's output up to the first line that passes test; returns it."""
        while True:
            text = self.next_line(what)
            if test(text):
                return text

    def takes_input(self):
        """Waits for the script's next `input` phase."""
        self.until(lambda t: t.startswith("input: the window takes input"), "the input phase")

    def send(self, line):
        """One driving line; returns the app's answer (the text after "input: ") and the lines
        printed before it."""
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        before = []
        while True:
            text = self.next_line("the answer to " + line)
            if text.startswith("input: "):
                answer = text[len("input: "):]
                if answer in ("the time ran out", "the app ended"):
                    raise Failed("%s: %s" % (line, answer))
                return answer, before
            before.append(text)

    def sync(self):
        self.send("sync")

    def await_(self, condition):
        self.send("await " + condition)

    def end(self):
        self.send("end")

    def locate(self, ref):
        """Where REF shows now, in window points (after a resize, say)."""
        _, lines = self.send("where " + ref)
        for text in lines:
            if text.startswith("where ") and ": " in text and " corners: " not in text:
                x, y = text.rsplit(": ", 1)[1].split()
                return int(x), int(y)
        raise Failed("no where line for " + ref)

    def corners(self, ref):
        """The part of REF's rectangle a person sees now, (left, top, right, bottom) in window
        points; None when it is out of sight."""
        _, lines = self.send("where %s corners" % ref)
        for text in lines:
            if text.startswith("where ") and " corners: " in text:
                box = text.rsplit(": ", 1)[1]
                return None if box == "none" else tuple(int(v) for v in box.split())
        raise Failed("no corners printed for " + ref)

    def buttons(self):
        """Every button a press reaches now, with the part of it a person sees:
        {path: (left, top, right, bottom)}."""
        _, lines = self.send("buttons")
        found = {}
        for text in lines:
            if text.startswith("button ") and ": " in text:
                ref, box = text[len("button "):].rsplit(": ", 1)
                found[ref] = tuple(int(v) for v in box.split())
        return found

    def value(self, ref):
        _, lines = self.send("print " + ref)
        for text in lines:
            if " = " in text and text.startswith(ref):
                return text.split(" = ", 1)[1]
        raise Failed("no value printed for " + ref)

    def check(self, name, ok, detail=""):
        self.checks.append((name, bool(ok), detail))

    def wait(self):
        try:
            return self.proc.wait(PATIENCE)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise Failed("the app did not end")


# [SECTION] Cases: what the person does at each `input` of the script


def case_live_marker(desk, app, point, hold=0.0):
    # Three clicks on one live marker: its figure, its post, the edge of its ring. The first
    # that lands opens the guide; each on its own must land, so each gets a fresh run. A
    # person's ordinary tap holds the button down for a fifth of a second.
    app.takes_input()
    x, y = app.where[point]
    desk.click(x, y, hold=hold)
    app.await_("scene 3")
    app.end()


def inside(point, box):
    x, y = point
    return box[0] <= x <= box[2] and box[1] <= y <= box[3]


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def drag_marker_under(desk, app, ref):
    """Drags the map until pin 0's marker (its post) lies inside REF's rectangle; returns where
    the marker shows then. The map moves with the pointer, nearly one for one."""
    box = app.corners(ref)
    aim = ((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
    marker = app.locate("Features/0 0 4 0")
    for _ in range(6):
        if inside(marker, box):
            break
        desk.drag(marker[0], marker[1], aim[0], aim[1], before_lifting=app.sync)
        app.sync()
        marker = app.locate("Features/0 0 4 0")
    app.check("the marker lies under " + ref, inside(marker, box), (marker, box))
    return marker


def no_tap_ring(app, after):
    app.check("no tap ring after " + after,
              app.value("GOCoordinatesRaycast.currentProjector") == "none")


def case_centre_over_marker(desk, app):
    # The person drags the map until the live marker lies under "Centre on me", then clicks
    # the button there: the view follows the visitor again and no guide opens.
    app.takes_input()
    marker = drag_marker_under(desk, app, "MainCanvas/ButtonCentre")
    app.check("the drag left the visitor", app.value("MapNavigation.following") == "false")
    desk.click(*marker)
    app.await_("value MapNavigation.following true")
    # A pin tap would load the guide at the end of its frame: two more frames show it.
    app.sync()
    app.end()


def case_survey_panel(desk, app):
    # Staff mode: the live marker dragged under the survey panel's name field; a click on
    # Save, one into the field, one on Send (empty fields: the panel stays) and one on Close
    # act on the panel alone: no tap ring, no guide.
    app.takes_input()
    marker = drag_marker_under(desk, app, "MainCanvas/PanelConfirm/Name")
    desk.click(*app.locate("MainCanvas/ButtonSave"))
    app.await_("shown MainCanvas/PanelConfirm")
    no_tap_ring(app, "Save")
    for ref in ("MainCanvas/PanelConfirm/Name", "MainCanvas/PanelConfirm/ButtonConfirm"):
        desk.click(*(marker if ref.endswith("Name") else app.locate(ref)))
        app.sync()
        no_tap_ring(app, ref)
    desk.click(*app.locate("MainCanvas/PanelConfirm/ButtonClose"))
    app.await_("hidden MainCanvas/PanelConfirm")
    app.sync()
    no_tap_ring(app, "Close")
    app.end()


def case_staff_off(desk, app):
    # A visitor's map: a click where the save button stands in staff mode opens nothing, and
    # the GPS banner covers none of the texts shown.
    app.takes_input()
    desk.click(*app.locate("MainCanvas/ButtonSave"))
    app.sync()
    banner = app.corners("MainCanvas/Banner")
    for ref in ("MainCanvas/ButtonBack/Label", "MainCanvas/ButtonRefresh/Label",
                "MainCanvas/ButtonCentre/Label", "MainCanvas/Attribution/Text",
                "MainCanvas/PopupVGuide/Title"):
        box = app.corners(ref)
        app.check("the banner is clear of " + ref, not overlap(banner, box), (banner, box))
    app.end()


def case_staff_switch(desk, app):
    # A press of a second on the title does nothing; one held for 5 s turns staff mode on.
    title = None
    for hold in (1.0, 5.5):
        app.takes_input()
        title = title or app.locate("MainCanvas/Base/StaffSwitch")
        desk.click(*title, hold=hold)
        if hold > 5:
            app.await_("pref StaffMode 1")
        else:
            app.sync()
        app.end()


def latlon(text):
    lat, lon = text.strip('"').split(", ")
    return float(lat), float(lon)


def case_map_return(desk, app):
    app.takes_input()
    start = latlon(app.value("LocationManager.latlonText"))
    _, _, w, h = desk.geometry()
    desk.wheel(w // 2, h // 3, -2)
    app.await_("value MapNavigation.zoom 17")
    desk.key("s", hold=3)
    app.sync()
    walked = latlon(app.value("LocationManager.latlonText"))
    app.check("the held key walked the visitor south", walked[0] < start[0] - 0.0002,
              (start, walked))
    desk.click(*app.locate("Features/2 0 4 0"))
    app.await_("scene 3")
    desk.key("Escape")
    app.await_("scene 2")
    # Once the markers are placed again the map has set its place up.
    app.await_("value LocationManager.isPin true")
    back = latlon(app.value("LocationManager.latlonText"))
    app.check("the visitor is where the walk left them",
              abs(back[0] - walked[0]) < 1e-6 and abs(back[1] - walked[1]) < 1e-6, (walked, back))
    zoom = float(app.value("MapNavigation.zoom"))
    app.check("the zoom is the one chosen", abs(zoom - 17) < 1e-4, zoom)
    app.end()


def case_walk_keys(desk, app):
    app.takes_input()
    start = app.value("LocationManager.latlonText")
    desk.key("d", hold=1.5)
    app.sync()
    moved = app.value("LocationManager.latlonText")
    app.check("the read-out moved", moved != start, "%s -> %s" % (start, moved))
    app.end()


def opened_links(desk):
    """What the stand-in opener was given, once it has written it (it runs as its own process)."""
    opened = os.path.join(desk.work, "opened.txt")
    deadline = time.time() + PATIENCE
    while not os.path.exists(opened) and time.time() < deadline:
        time.sleep(0.05)
    return open(opened).read().splitlines() if os.path.exists(opened) else []


def case_map_link(desk, app, expected):
    # The desktop names a geo application, or none: then the same place opens as a web map.
    app.takes_input()
    x, y = app.where[0]
    desk.click(x, y)
    app.await_('event "open-url %s"' % expected)
    app.end()
    got = opened_links(desk)
    app.check("the opener got %s as one argument" % expected,
              len(got) == 1 and got[0].startswith(expected), got)


def case_map_link_fails(desk, app):
    # No opener takes the link: the popup says so in the chosen language.
    app.takes_input()
    x, y = app.where[0]
    desk.click(x, y)
    message = "MainCanvas/PopupInfo/LinkMessage"
    app.await_("shown " + message)
    app.sync()
    left, top, right, bottom = app.corners(message)
    ox, oy, _, _ = desk.geometry()
    shot = desk.screenshot(save=os.path.join(desk.work, "message.png"))
    dark = share(shot, (ox + left, oy + top, right - left, bottom - top),
                 lambda r, g, b: r + g + b < 350)
    app.check("the message shows on a dark panel", dark > 0.5, "%.2f" % dark)
    app.send('expect text %s/Text "No app could open the map"' % message)
    app.end()


def case_back_key(desk, app):
    for layer in ("MainCanvas/PopupNature", "MainCanvas/PopupRoute"):
        app.takes_input()
        desk.key("Escape")
        app.await_("hidden " + layer)
        app.end()
    app.takes_input()
    desk.key("Escape")
    app.until(lambda t: t == "the app ended normally", "the app's end")
    app.wait()
    saved = subprocess.run(["sqlite3", os.path.join(desk.work, "data", "prefs.sqlite"),
                            "select value from prefs where key='Checked'"],
                           capture_output=True, text=True)
    if shutil.which("sqlite3"):
        app.check("the store was saved", "7" in saved.stdout, saved.stdout)


def case_headset_turn(desk, app):
    app.takes_input()
    for _ in range(3):
        desk.key("Right")
    app.sync()
    app.end()


def case_headset_reticle(desk, app):
    # The gaze reticle shows against a bright sky too: it has a dark outline.
    app.takes_input()
    app.await_("value CameraVR/GazeReticle:MeshRenderer.enabled true")
    app.sync()
    ox, oy, w, h = desk.geometry()
    shot = desk.screenshot(save=os.path.join(desk.work, "headset.png"))
    for eye, centre in (("left", ox + w // 4), ("right", ox + 3 * w // 4)):
        box = (centre - 10, oy + h // 2 - 10, 20, 20)
        dark = share(shot, box, lambda r, g, b: r + g + b < 150)
        light = share(shot, box, lambda r, g, b: r + g + b > 600)
        app.check("the %s eye's reticle has a dark edge and a light ring" % eye,
                  dark > 0 and light > 0, "dark %.2f, light %.2f" % (dark, light))
    for _ in range(3):
        desk.key("Right")
    app.sync()
    app.end()


def case_quality_button(desk, app):
    # The first press of the quality button steps on from the level the meter shows (3).
    app.takes_input()
    x, y = app.where[0]
    desk.click(x, y)
    app.await_('event "quality 4"')
    app.end()


def case_camera_views(desk, app):
    # The camera plane keeps a 16:9 camera's shape; the test view's button stops the camera,
    # says so, and starts it again.
    app.takes_input()
    app.sync()
    left, top, right, bottom = app.corners("MainCanvas/CameraSurface")
    ox, oy, _, _ = desk.geometry()
    shot = desk.screenshot(save=os.path.join(desk.work, "plane.png"))
    # The test pattern's second bar is a bright yellow; the letterbox above and below the picture
    # is the dark page.
    column = ox + left + (right - left) * 15 // 100
    rows = [y for y in range(top, bottom) if sum(shot[2](column, oy + y)) > 400]
    shown = (max(rows) - min(rows) + 1) if rows else 0
    ratio = (right - left) / max(shown, 1)
    app.check("the camera shows at 16:9", abs(ratio - 16 / 9) < 0.1, "%.2f" % ratio)
    app.send("load-scene CameraTest")
    x, y = app.locate("MainCanvas/ButtonStopCamera")
    for running, label in ((False, "Start camera"), (True, "Stop camera")):
        desk.click(x, y)
        app.await_('camera "Test pattern 1" %s' % ("capturing" if running else "stopped"))
        app.send('expect text MainCanvas/ButtonStopCamera/Label "%s"' %
                 ("เปิดกล้อง · Start camera" if not running else "หยุดกล้อง · Stop camera"))
    app.end()


def case_resize(desk, app):
    app.takes_input()
    desk.resize(760, 800)
    app.sync()
    ox, oy, w, h = desk.geometry()
    app.check("window resized", (w, h) == (760, 800), "%dx%d" % (w, h))
    shot = desk.screenshot()
    # The menu fills the grown window to its right and bottom edges, not a 540x960 corner.
    right = share(shot, (ox + w - 120, oy + 20, 100, h - 40), not_black)
    app.check("the menu fills the window's new right part", right > 0.95, "%.2f" % right)
    app.end()


def map_region(desk):
    """The map between the read-out at the top and the buttons at the bottom, in screen
    pixels (x, y, w, h) of the 540x960 window."""
    ox, oy, w, h = desk.geometry()
    return (ox, oy + h * 95 // 960, w, h * 640 // 960)


def black(r, g, b):
    return r + g + b < 40


# The marker templates' ring colours (pumpkin, corn, flower) and the grey of one that cannot
# be tapped.
RINGS = ((242, 140, 38), (242, 217, 64), (230, 115, 178), (140, 140, 140))


def marker_ring(r, g, b):
    return any(abs(r - R) + abs(g - G) + abs(b - B) < 45 for R, G, B in RINGS)


def case_map_zoom_out(desk, app):
    app.takes_input()
    region = map_region(desk)
    mx, my = region[0] + region[2] // 2, region[1] + region[3] // 2
    zooms = [float(app.value("MapNavigation.zoom"))]
    for notch in range(1, 17):
        # A pointer already in place never reports its move: each notch a pixel aside.
        desk.wheel(mx - desk.geometry()[0] + notch % 2, my - desk.geometry()[1], -1)
        app.sync()
        app.sync()
        zooms.append(float(app.value("MapNavigation.zoom")))
        shot = desk.screenshot()
        void = share(shot, region, black)
        app.check("no black void after %d notches (zoom %.1f)" % (notch, zooms[-1]), void < 0.002,
                  "%.3f of the map is black" % void)
        px, py = app.locate("Features/0")
        ox, oy = desk.geometry()[:2]
        size = max(12, desk.geometry()[3] // 60)
        ring = share(shot, (ox + px - size, oy + py - size, 2 * size, 2 * size), marker_ring)
        app.check("marker 0 drawn after %d notches" % notch, ring > 0.02, "%.3f" % ring)
    app.check("the zoom went out", zooms[-1] < zooms[0] - 3, zooms)
    app.check("the zoom stops", zooms[-1] == zooms[-2] == zooms[-3], zooms)
    if app.checks and not all(ok for _, ok, _ in app.checks):
        desk.screenshot(os.path.join(desk.work, "zoomed-out.ppm"))
    app.end()


# The names a person should read at the start view: the main road and the nearest village.
NAMES = {"en": ["Nam Tok Sai Ngam Road", "Ban Talat Kao"],
         "th": ["ถนนน้ำตกทรายงาม", "บ้านตลาดเก่า"]}
# Around the start view, one level either side: any two of these.
NEAR = {"en": NAMES["en"] + ["Talat Kao Road", "Ban Hin Lat", "Khao Mek Lom Road"],
        "th": NAMES["th"] + ["ถนนตลาดเก่า", "บ้านหินลาด", "ถนนเขาเมฆลม"]}


def plain(text):
    # Tesseract writes sara am as nikhahit and sara aa, and often loses Thai tone marks (small
    # marks above the letters): neither says whether a person can read the name. Spaces and
    # line breaks do not matter either.
    text = text.replace("\u0e4d\u0e32", "\u0e33").replace("\u0e33", "\u0e32")
    text = "".join(c for c in text if not "\u0e47" <= c <= "\u0e4e")
    return "".join(text.split()).lower()


def reads(ocr, name):
    """Whether the OCR text holds the name, allowing a tenth of its letters to be misread."""
    import difflib
    want, got = plain(name), plain(ocr)
    if want in got:
        return True
    match = difflib.SequenceMatcher(None, got, want)
    return sum(b.size for b in match.get_matching_blocks()) >= 0.9 * len(want)


def ocr(desk, language, tag):
    """The map region of the screen read by tesseract."""
    x0, y0, w, h = map_region(desk)
    _, _, at = desk.screenshot()
    path = os.path.join(desk.work, "map-%s.ppm" % tag)
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (w, h))
        f.write(bytes(c for y in range(y0, y0 + h) for x in range(x0, x0 + w) for c in at(x, y)))
    got = subprocess.run(["tesseract", path, "-", "-l", {"en": "eng", "th": "tha"}[language]],
                         capture_output=True, text=True, env=dict(os.environ, OMP_THREAD_LIMIT="1"))
    return got.stdout


def read_until(desk, app, language, tag, names, wanted):
    """Reads the map until `wanted` of the names are read (tiles and names arrive over a few
    frames), at most a bounded number of looks."""
    text = ""
    for _ in range(10):
        app.sync()
        text = ocr(desk, language, tag)
        if sum(reads(text, n) for n in names) >= wanted:
            break
    return text


def case_map_names(desk, app, language):
    if not shutil.which("tesseract"):
        raise Skip("tesseract is not installed")
    app.takes_input()
    x0, y0, w, h = map_region(desk)
    ox, oy = desk.geometry()[:2]
    centre = (x0 - ox + w // 2, y0 - oy + h // 2)
    text = read_until(desk, app, language, "start", NAMES[language], 2)
    for name in NAMES[language]:
        app.check("reads %s at the start view" % name, reads(text, name), text)
    # One zoom level in (two notches), then one out of the start.
    for notches, tag in ((2, "in"), (-4, "out")):
        desk.wheel(centre[0] + (notches > 0), centre[1], notches)
        app.sync()
        text = read_until(desk, app, language, tag, NEAR[language], 2)
        read = [n for n in NEAR[language] if reads(text, n)]
        app.check("reads two names one level %s" % tag, len(read) >= 2, "%s in %r" % (read, text))
    app.end()


def case_viewer_panoramas(desk, app):
    app.takes_input()
    (nx, ny), (px, py) = app.where[0], app.where[1]
    desk.click(nx, ny)
    app.await_("skybox _Tex pano_phu_kraduk_yak")
    app.send('expect text CanvasUI/Caption/Text "Phu Kraduk Yak Fossil Hill · Hilltop"')
    for _ in range(2):
        desk.click(px, py)
        app.sync()
    app.await_("skybox _Tex pano_khao_mek_lom")
    app.end()


def case_viewer_controls(desk, app):
    app.takes_input()
    gyro, vr = app.corners("CanvasUI/ButtonGyroOff"), app.corners("CanvasUI/ButtonVR")
    app.check("the Gyro and VR buttons stand apart", not overlap(gyro, vr), (gyro, vr))
    _, _, w, h = desk.geometry()
    desk.drag(w // 2 - 60, h // 2, w // 2 + 60, h // 2)
    app.sync()
    # The script's window is a phone: the drag is a finger's.
    dragged = float(app.value("CameraTouchRotate.xAngle"))
    app.check("a drag to the right turns the view left", dragged < -1, dragged)
    before = float(app.value("CameraTouchRotate.yaw"))
    for _ in range(2):
        desk.key("Right")
    app.sync()
    turned = float(app.value("CameraTouchRotate.yaw"))
    app.check("two presses of Right turn the view 10 degrees right", abs(turned - before - 10) < 1e-3,
              "%s -> %s" % (before, turned))
    desk.click(gyro[2] - 6, (gyro[1] + gyro[3]) // 2)
    app.await_("value DemoSceneManager.modeCamera gyro")
    app.end()


def case_double_click(desk, app):
    # Where Routes and the route menu's first topic button overlap: the first click opens the
    # route menu, the second lands on the topic button the visitor has not seen yet.
    app.takes_input()
    route = app.corners("MainCanvas/Base/ButtonRoute")
    topic = app.corners("MainCanvas/PopupRoute/ButtonTopic0")
    x = (route[0] + route[2]) // 2
    y = (max(route[1], topic[1]) + min(route[3], topic[3])) // 2
    desk.click(x, y, repeat=2)
    app.await_("shown MainCanvas/PopupRoute")
    app.sync()
    app.send("expect hidden MainCanvas/PopupNature")
    # Half a second on, a click there is the visitor's own choice.
    app.send("seconds 0.6")
    desk.click(x, y)
    app.await_("shown MainCanvas/PopupNature")
    app.end()


def case_language_popup(desk, app):
    popup = "MainCanvas/PopupChangeLanguage"
    app.takes_input()
    panel = app.corners(popup + "/Panel")
    title = app.corners(popup + "/Panel/Title")
    desk.click((title[0] + title[2]) // 2, (title[1] + title[3]) // 2)
    app.sync()
    app.send("expect shown " + popup)
    # Above the panel, on the dimmed menu.
    desk.click((panel[0] + panel[2]) // 2, panel[1] // 2)
    app.await_("hidden " + popup)
    app.send("seconds 0.6")
    app.send("press OnButtonChangeLanguage")
    app.await_("shown " + popup)
    close = app.buttons().get(popup + "/Panel/ButtonClose")
    app.check("the popup has a close button", close, str(close))
    if close:
        desk.click((close[0] + close[2]) // 2, (close[1] + close[3]) // 2)
        app.await_("hidden " + popup)
    app.end()


def case_popup_scroll_bar(desk, app):
    bar_ref = "MainCanvas/PopupInfo/InfoView/ScrollbarInfo"
    app.takes_input()
    app.sync()
    ox, oy, _, _ = desk.geometry()
    bar = app.corners(bar_ref)
    x = (bar[0] + bar[2]) // 2
    quarter = (bar[3] - bar[1]) // 4

    def handle(shot):
        # The share of the track's top and bottom quarters the dark handle covers.
        _, _, at = shot
        shade = lambda y: max(at(ox + x, oy + y)) < 160
        top = sum(shade(y) for y in range(bar[1] + 2, bar[1] + quarter - 2)) / (quarter - 4)
        bottom = sum(shade(y) for y in range(bar[3] - quarter + 2, bar[3] - 2)) / (quarter - 4)
        return top, bottom

    top, bottom = handle(desk.screenshot())
    app.check("at the top of the text the handle is at the top of the track",
              top > 0.8 and bottom < 0.2, "top %.2f, bottom %.2f" % (top, bottom))
    view = app.corners("MainCanvas/PopupInfo/InfoView")
    desk.wheel((view[0] + view[2]) // 2, (view[1] + view[3]) // 2, -30)
    app.await_("value %s:ScrollBar.value 0" % bar_ref)
    app.sync()
    top, bottom = handle(desk.screenshot())
    app.check("at the end of the text the handle is at the bottom of the track",
              bottom > 0.8 and top < 0.2, "top %.2f, bottom %.2f" % (top, bottom))
    app.end()


def case_passport_names(desk, app):
    app.takes_input()
    app.sync()
    ox, oy, _, _ = desk.geometry()
    shot = desk.screenshot()
    for slot in (0, 1, 2, 3, 4, 6, 11, 12):
        stamp = app.corners("MainCanvas/PopupPassport/Stamps/Stamp%d" % slot)
        name = app.corners("MainCanvas/PopupPassport/Stamps/Stamp%d/EN/Name" % slot)
        # From the stamp's top to well below its name, in the middle of the name's width.
        inset = (name[2] - name[0]) // 5
        rows = ink_rows(shot, (ox, oy), (name[0] + inset, stamp[1], name[2] - inset,
                                         name[3] + (name[3] - name[1]) // 2))
        astray = [y for y in rows if y < name[1] - 1 or y > name[3] + 1]
        app.check("stamp %d's name stands whole in its place under the stamp" % slot,
                  rows and not astray, "name %s, ink rows %s" % (name, rows[:1] + rows[-1:]))
    app.end()


def case_map_centre(desk, app):
    app.takes_input()
    app.sync()
    ox, oy, _, _ = desk.geometry()
    centre = app.corners("MainCanvas/ButtonCentre")
    status = app.corners("MainCanvas/SurveyStatus")
    app.check("the survey's status stands clear of Centre on me", not overlap(centre, status),
              "%s and %s" % (centre, status))
    rows = ink_rows(desk.screenshot(), (ox, oy),
                    (centre[0] + 4, centre[1] + 4, centre[2] - 4, centre[3] - 4))
    app.check("Centre on me reads on one line", lines_of(rows) == 1,
              "%d lines" % lines_of(rows))
    app.end()


# [SECTION] Every screen at every window shape


# Phones held upright and on their side, the default window, a landscape desktop window, a
# wide screen, and a tall narrow window.
SHAPES = [(540, 960), (900, 700), (1600, 900), (400, 1100), (390, 844), (844, 390)]


class Probe:
    """Clicks on shown controls, each waited for by the state it brings, then the script lines
    (`await COND` waited for) that bring the screen back."""

    def __init__(self, clicks, undo):
        self.clicks, self.undo = clicks, undo


def back(layer):
    return ["key back", "await hidden " + layer]


MENU = "MainCanvas/"
INFO = MENU + "PopupInfo/"
# Each screen: the lines that bring it up from the main menu, the texts that must show whole
# beside every button, and its probes (one a shape, in turn).
SCREENS = {
    "menu": ([], [], [
        Probe([(MENU + "Base/ButtonRoute", "shown " + MENU + "PopupRoute")], back(MENU + "PopupRoute")),
        Probe([(MENU + "Base/ButtonLanguage", "shown " + MENU + "PopupChangeLanguage")],
              back(MENU + "PopupChangeLanguage")),
        Probe([(MENU + "Base/ButtonPassport", "shown " + MENU + "PopupPassport")],
              back(MENU + "PopupPassport")),
    ]),
    "routes": (["press OnButtonRoute"], [MENU + "PopupRoute/EN/Title"], [
        Probe([(MENU + "PopupRoute/ButtonTopic0", "shown " + MENU + "PopupNature")],
              back(MENU + "PopupNature")),
        Probe([(MENU + "PopupRoute/ButtonHome", "hidden " + MENU + "PopupRoute")],
              ["press OnButtonRoute"]),
    ]),
    "topic_page": (["press OnButtonRoute", "press OnButtonRouteTopic 0"],
                   [MENU + "PopupNature/EN/Title"], [
        Probe([(MENU + "PopupNature/Content/Entry0", "shown " + MENU + "PopupInfo")],
              ["await offsets " + MENU + "PopupInfo * 0 * 0", "press OnButtonHome 2",
               "await hidden " + MENU + "PopupInfo"]),
        Probe([(MENU + "PopupNature/ButtonHome", "hidden " + MENU + "PopupNature")],
              ["press OnButtonRouteTopic 0"]),
    ]),
    "info_popup": (["press OnButtonRoute", "press OnButtonRouteTopic 0", "press OnButtonInfo",
                    "await offsets " + MENU + "PopupInfo * 0 * 0"],
                   [INFO + "EN/Title", INFO + "ImageView", INFO + "InfoView"], [
        Probe([(INFO + "ButtonNext", "value InfoPanelManager.sumClickImage 1")],
              ["press PrevImage", "await value InfoPanelManager.sumClickImage 0"]),
        Probe([(INFO + "ButtonClose", "hidden " + MENU + "PopupInfo")],
              ["click " + MENU + "PopupNature/Content/Entry0",
               "await offsets " + MENU + "PopupInfo * 0 * 0"]),
    ]),
    "passport": (["press OnButtonPassport"], [MENU + "PopupPassport/EN/Title"], [
        Probe([(MENU + "PopupPassport/ButtonHome", "hidden " + MENU + "PopupPassport")],
              ["press OnButtonPassport"]),
    ]),
    "map": (["press OnButtonStartAR", "await scene 2", "await hidden MainCanvas/BlockObj",
             "pan 200 0"],
            [MENU + "Attribution/Text", MENU + "ReadOut"], [
        Probe([(MENU + "ButtonCentre", "value MapNavigation.following true")], ["pan 200 0"]),
        Probe([(MENU + "ButtonBack", "scene 1")],
              ["await hidden MainCanvas/BlockObj", "press OnButtonStartAR", "await scene 2",
               "await hidden MainCanvas/BlockObj", "pan 200 0"]),
    ]),
    "viewer": (["press OnButtonStartVR", "await scene 4"], [], [
        Probe([("CanvasUI/ButtonGyroOff", "shown CanvasUI/ButtonGyroOn")],
              ["press OnButtonMode", "await shown CanvasUI/ButtonGyroOff"]),
        Probe([("CanvasUI/ButtonBack", "scene 1")],
              ["await hidden MainCanvas/BlockObj", "press OnButtonStartVR", "await scene 4"]),
    ]),
    "viewer_tutorial": (["pref delete First", "press OnButtonStartVR", "await scene 4"],
                        ["CanvasTutorial/StepEN%d" % i for i in range(3)] +
                        ["CanvasTutorial/StepEN%d/Picture" % i for i in (1, 2)], [
        Probe([("CanvasTutorial/ButtonNextStep", "shown CanvasTutorial/StepEN1"),
               ("CanvasTutorial/ButtonNextStep", "shown CanvasTutorial/StepEN2")],
              ["load-scene 4", "await shown CanvasTutorial/StepEN0"]),
    ]),
    "tutorial": (["pref delete Tutorial", "load-scene 0"],
                 ["TutorialCanvas/Pages/Page1"], [
        Probe([("TutorialCanvas/ButtonNext", "shown TutorialCanvas/Pages/Page2")],
              ["load-scene 0", "await shown TutorialCanvas/Pages/Page1"]),
        Probe([("TutorialCanvas/ButtonSkip", "scene 1")],
              ["pref delete Tutorial", "load-scene 0", "await shown TutorialCanvas/Pages/Page1"]),
    ]),
    "guide": (["load-scene 3", "await scene 3"], [MENU + "Guide"], [
        Probe([(MENU + "ButtonBack", "scene 2")], ["load-scene 3", "await scene 3"]),
    ]),
}


def within_window(box, w, h):
    # A point of rounding either way.
    left, top, right, bottom = box
    return left >= -1 and top >= -1 and right <= w + 1 and bottom <= h + 1


def drive(app, line):
    if line.startswith("await "):
        app.await_(line[len("await "):])
    else:
        app.send(line)


def case_screen_shapes(desk, app, screen):
    """At every shape the screen shows every button it has inside the window, with the texts
    that go with them, and a real click on one of them (a different one each shape) works."""
    setup, texts, probes = SCREENS[screen]
    app.takes_input()
    for line in setup:
        drive(app, line)
    for i, (w, h) in enumerate(SHAPES):
        desk.resize(w, h)
        app.sync()
        _, _, gw, gh = desk.geometry()
        shape = "%dx%d" % (w, h)
        app.check(shape + ": the window took the shape", (gw, gh) == (w, h), "%dx%d" % (gw, gh))
        shown = app.buttons()
        cut = {ref: box for ref, box in shown.items() if not within_window(box, gw, gh)}
        app.check(shape + ": every button shows whole", shown and not cut,
                  str(cut) if cut else "%d buttons" % len(shown))
        for ref in texts:
            box = app.corners(ref)
            app.check(shape + ": " + ref + " shows whole", box and within_window(box, gw, gh), str(box))
        probe = probes[i % len(probes)]
        for ref, state in probe.clicks:
            box = app.buttons().get(ref)
            app.check(shape + ": " + ref + " is there to click", box, str(box))
            if not box:
                break
            desk.click((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
            app.await_(state)
        # Each press after a click is a click of its own, not the second of a double one.
        app.send("seconds 0.6")
        for line in probe.undo:
            drive(app, line)
        app.send("seconds 0.6")
        if os.environ.get("TG_PERSON_SHOTS"):
            width, height, at = desk.screenshot()
            write_png(os.path.join(os.environ["TG_PERSON_SHOTS"], "%s-%s.png" % (screen, shape)),
                      width, height, at, desk.geometry())
    app.end()


CASES = {
    # name: (script of person/, the case's function, its arguments[, options])
    "live_marker_figure": ("live_marker.script", case_live_marker, (0,)),
    "live_marker_post": ("live_marker.script", case_live_marker, (1,)),
    "live_marker_ring": ("live_marker.script", case_live_marker, (2,)),
    "live_marker_held": ("live_marker.script", case_live_marker, (0, 0.2)),
    "centre_over_marker": ("map_interface.script", case_centre_over_marker, ()),
    "survey_panel": ("map_survey.script", case_survey_panel, ()),
    "staff_off": ("map_staff_off.script", case_staff_off, ()),
    "staff_switch": ("staff_switch.script", case_staff_switch, ()),
    "map_return": ("map_return.script", case_map_return, (), {"args": ["--platform", "desktop"]}),
    "walk_keys": ("walk_keys.script", case_walk_keys, ()),
    "map_link": ("map_link.script", case_map_link, ("geo:",),
                 {"standins": {"xdg-mime": "echo maps.desktop"}}),
    "map_link_web": ("map_link.script", case_map_link,
                     ("https://www.openstreetmap.org/?mlat=14.1118&mlon=99.3204#map=16/14.1118/99.3204",),
                     {"standins": {"xdg-mime": "true"}}),
    "map_link_fails": ("map_link.script", case_map_link_fails, (),
                       {"standins": {"xdg-mime": "true", "xdg-open": "exit 3"}}),
    "quality_button": ("quality_button.script", case_quality_button, ()),
    "camera_views": ("camera_views.script", case_camera_views, (), {"camera": "test"}),
    "back_key": ("back_key.script", case_back_key, ()),
    "headset_turn": ("headset_turn.script", case_headset_turn, ()),
    "headset_reticle": ("headset_turn.script", case_headset_reticle, ()),
    "resize": ("resize.script", case_resize, ()),
    "map_zoom_out": ("map_zoom_out.script", case_map_zoom_out, ()),
    "map_names_en": ("map_names_en.script", case_map_names, ("en",)),
    "map_names_th": ("map_names_th.script", case_map_names, ("th",)),
    "viewer_controls": ("viewer_controls.script", case_viewer_controls, ()),
    "viewer_panoramas": ("viewer_panoramas.script", case_viewer_panoramas, ()),
    "double_click": ("double_click.script", case_double_click, ()),
    "language_popup": ("language_popup.script", case_language_popup, ()),
    "popup_scroll_bar": ("popup_scroll_bar.script", case_popup_scroll_bar, ()),
    "passport_names": ("passport_names.script", case_passport_names, ()),
    # No collection server answers at a closed port.
    "map_centre": ("map_centre.script", case_map_centre, (),
                   {"args": ["--set", "2:LocationManager.serverBaseAddress=http://127.0.0.1:1"]}),
}
for _screen in SCREENS:
    CASES["shapes_" + _screen] = ("shapes.script", case_screen_shapes, (_screen,))


def main():
    if sys.argv[1:] == ["--list"]:
        print(";".join(CASES))
        return 0
    tourguide, case, work = sys.argv[1], sys.argv[2], sys.argv[3]
    script, action, args, *rest = CASES[case]
    options = rest[0] if rest else {}
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        desk = Desktop(work)
    except Skip as why:
        print("skipped:", why)
        return 77
    app = None
    try:
        # Stand-ins for desktop programs, first on PATH; the opener records what it was given.
        bin_dir = os.path.join(work, "bin")
        os.makedirs(bin_dir)
        opened = os.path.join(work, "opened.txt")
        programs = {"xdg-open": 'for a in "$@"; do printf "%%s\\n" "$a"; done >> "%s"' % opened}
        programs.update(options.get("standins", {}))
        for name, body in programs.items():
            with open(os.path.join(bin_dir, name), "w") as f:
                f.write("#!/bin/sh\n" + body + "\n")
            os.chmod(os.path.join(bin_dir, name), 0o755)
        desk.env["PATH"] = bin_dir + os.pathsep + desk.env.get("PATH", "")
        app = App([tourguide, "--script", os.path.join(SCRIPTS, script), "--data-dir",
                   os.path.join(work, "data"), "--camera", options.get("camera", "none")] +
                  options.get("args", []), desk.env)
        try:
            action(desk, app, *args)
            # The rest of the script runs on its own, to its end.
            try:
                app.until(lambda t: False, "the script's end")
            except Failed:
                pass
            status = app.wait()
        except Failed as why:
            app.check("the person's walk", False, str(why))
            status = None
        except Skip as why:
            print("skipped:", why)
            return 77
        for name, ok, detail in app.checks:
            print("check: %s: %s %s" % (name, "ok" if ok else "FAILED", detail))
        if status not in (0, None):
            print("the script failed with status", status)
            return 1
        return 1 if any(not ok for _, ok, _ in app.checks) or status is None else 0
    finally:
        if app and app.proc.poll() is None:
            app.proc.kill()
        desk.close()


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
