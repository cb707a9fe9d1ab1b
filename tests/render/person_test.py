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

A case is a function `case_NAME(desk, app)` below, with its script named in CASES.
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
        self.run("xdotool", "mousemove", "--sync", "--window", self.window(), x, y)

    def click(self, x, y, button=1, repeat=1):
        """Window points, origin top-left, as `where` prints them."""
        self.move(x, y)
        self.run("xdotool", "click", "--repeat", repeat, "--delay", 80, button)

    def drag(self, x1, y1, x2, y2, steps=12):
        self.move(x1, y1)
        self.run("xdotool", "mousedown", 1)
        for i in range(1, steps + 1):
            self.move(x1 + (x2 - x1) * i // steps, y1 + (y2 - y1) * i // steps)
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
        """The whole screen as (width, height, at(x, y) -> (r, g, b)); saved as a PPM when
        asked (for a person to look at, or for OCR)."""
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
            with open(save, "wb") as f:
                f.write(b"P6 %d %d 255\n" % (width, height))
                f.write(bytes(c for y in range(height) for x in range(width) for c in at(x, y)))
        return width, height, at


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
        """REF's rectangle now, (left, top, right, bottom) in window points."""
        _, lines = self.send("where %s corners" % ref)
        for text in lines:
            if text.startswith("where ") and " corners: " in text:
                return tuple(int(v) for v in text.rsplit(": ", 1)[1].split())
        raise Failed("no corners printed for " + ref)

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


def case_live_marker(desk, app, point):
    # Three clicks on one live marker: its figure, its post, the edge of its ring. The first
    # that lands opens the guide; each on its own must land, so each gets a fresh run.
    app.takes_input()
    x, y = app.where[point]
    desk.click(x, y)
    app.await_("scene 3")
    app.end()


def case_walk_keys(desk, app):
    app.takes_input()
    start = app.value("LocationManager.latlonText")
    desk.key("d", hold=1.5)
    app.sync()
    moved = app.value("LocationManager.latlonText")
    app.check("the read-out moved", moved != start, "%s -> %s" % (start, moved))
    app.end()


def case_map_link(desk, app):
    app.takes_input()
    x, y = app.where[0]
    desk.click(x, y)
    app.await_('event "open-url geo:"')
    app.end()
    opened = os.path.join(desk.work, "opened.txt")
    # The stand-in opener runs as its own process: wait for what it wrote.
    deadline = time.time() + PATIENCE
    while not os.path.exists(opened) and time.time() < deadline:
        time.sleep(0.05)
    got = open(opened).read().splitlines() if os.path.exists(opened) else []
    app.check("the opener got the link as one argument", len(got) == 1 and got[0].startswith("geo:"),
              got)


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


CASES = {
    # name: (script of person/, the case's function, its arguments)
    "live_marker_figure": ("live_marker.script", case_live_marker, (0,)),
    "live_marker_post": ("live_marker.script", case_live_marker, (1,)),
    "live_marker_ring": ("live_marker.script", case_live_marker, (2,)),
    "walk_keys": ("walk_keys.script", case_walk_keys, ()),
    "map_link": ("map_link.script", case_map_link, ()),
    "back_key": ("back_key.script", case_back_key, ()),
    "headset_turn": ("headset_turn.script", case_headset_turn, ()),
    "resize": ("resize.script", case_resize, ()),
}


def main():
    if sys.argv[1:] == ["--list"]:
        print(";".join(CASES))
        return 0
    tourguide, case, work = sys.argv[1], sys.argv[2], sys.argv[3]
    script, action, args = CASES[case]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        desk = Desktop(work)
    except Skip as why:
        print("skipped:", why)
        return 77
    app = None
    try:
        # A stand-in for the desktop's opener, first on PATH, records what it was given.
        bin_dir = os.path.join(work, "bin")
        os.makedirs(bin_dir)
        opened = os.path.join(work, "opened.txt")
        with open(os.path.join(bin_dir, "xdg-open"), "w") as f:
            f.write('#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done >> "%s"\n' % opened)
        os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)
        desk.env["PATH"] = bin_dir + os.pathsep + desk.env.get("PATH", "")
        app = App([tourguide, "--script", os.path.join(SCRIPTS, script), "--data-dir",
                   os.path.join(work, "data"), "--camera", "none"], desk.env)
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
