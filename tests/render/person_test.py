#!/usr/bin/env python3
"""Drives the real window as a person does: a private X server (Xvfb) with a window manager
(openbox), real clicks and key presses sent as X events (xdotool, through XTest), screenshots
of the screen read by region.

Each case runs a script in the window; the script sets the scene up, prints where things are
(`where REF`) and hands the window over (`input SECONDS`); this file then acts as the person.

    person_test.py TOURGUIDE CASE WORK_DIR      (exit 77: skipped, no X server here)
"""

import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(HERE, "person")


class Skip(Exception):
    pass


class Desktop:
    """An X server with a window manager, for one case."""

    def __init__(self, work):
        for tool in ("Xvfb", "openbox", "xdotool", "xwd", "xwininfo"):
            if not shutil.which(tool):
                raise Skip(tool + " is not installed")
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.time() + 10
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
        for _ in range(100):
            probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                   capture_output=True, text=True)
            if "window id" in probe.stdout:
                break
            time.sleep(0.05)
        self.work = work

    def close(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()

    def run(self, *argv):
        return subprocess.run(list(argv), env=self.env, capture_output=True, text=True)

    def window(self):
        found = self.run("xdotool", "search", "--sync", "--onlyvisible", "--name", "tour guide")
        return found.stdout.split()[0]

    def geometry(self, wid):
        info = self.run("xwininfo", "-id", wid).stdout
        get = lambda key: int(info.split(key)[1].split()[0])
        return (get("Absolute upper-left X:"), get("Absolute upper-left Y:"), get("Width:"),
                get("Height:"))

    def click(self, wid, x, y):
        self.run("xdotool", "mousemove", "--window", wid, str(x), str(y))
        time.sleep(0.1)
        self.run("xdotool", "click", "--window", wid, "1")
        time.sleep(0.3)

    def key(self, wid, name, hold=0.0):
        self.run("xdotool", "windowactivate", "--sync", wid)
        if hold:
            self.run("xdotool", "keydown", name)
            time.sleep(hold)
            self.run("xdotool", "keyup", name)
        else:
            self.run("xdotool", "key", name)
        time.sleep(0.3)

    def screenshot(self):
        """The whole screen as (width, height, rows of (r, g, b))."""
        raw = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True).stdout
        header = struct.unpack(">25I", raw[:100])
        size, width, height = header[0], header[4], header[5]
        bits, line = header[11], header[12]
        red, green, blue = header[14], header[15], header[16]
        colours = header[19]
        pixels = raw[size + colours * 12:]
        step = bits // 8
        if step not in (3, 4):
            raise AssertionError("expected a 24- or 32-bit screen, got %d bits" % bits)
        order = "little" if header[7] == 0 else "big"

        def shift(mask):
            return (mask & -mask).bit_length() - 1

        rs, gs, bs = shift(red), shift(green), shift(blue)

        def at(x, y):
            start = y * line + x * step
            v = int.from_bytes(pixels[start:start + step], order)
            return ((v & red) >> rs, (v & green) >> gs, (v & blue) >> bs)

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


# [SECTION] Cases: what the person does at each `input` of the script


def live_marker(desk, wid, run, phase):
    # Three clicks on one live marker: its figure, its post, the edge of its ring. The first
    # that lands opens the guide; each on its own must land, so each gets a fresh run.
    x, y = run.where[phase.get("point", 0)]
    desk.click(wid, x, y)


def walk_keys(desk, wid, run, phase):
    desk.key(wid, "d", hold=1.5)


def map_link(desk, wid, run, phase):
    x, y = run.where[0]
    desk.click(wid, x, y)


def back_key(desk, wid, run, phase):
    desk.key(wid, "Escape")


def headset_turn(desk, wid, run, phase):
    for _ in range(3):
        desk.key(wid, "Right")


def resize(desk, wid, run, phase):
    desk.run("xdotool", "windowsize", "--sync", wid, "760", "800")
    time.sleep(1.0)
    ox, oy, w, h = desk.geometry(wid)
    run.checks.append(("window resized", (w, h) == (760, 800), "%dx%d" % (w, h)))
    shot = desk.screenshot()
    # The menu fills the grown window to its right and bottom edges, not a 540x960 corner.
    right = share(shot, (ox + w - 120, oy + 20, 100, h - 40), not_black)
    run.checks.append(("the menu fills the window's new right part", right > 0.95, "%.2f" % right))


CASES = {
    # name: (script, action, checks of the run's output, extra arguments)
    "live_marker_figure": ("live_marker.script", live_marker, {"point": 0}),
    "live_marker_post": ("live_marker.script", live_marker, {"point": 1}),
    "live_marker_ring": ("live_marker.script", live_marker, {"point": 2}),
    "walk_keys": ("walk_keys.script", walk_keys, {}),
    "map_link": ("map_link.script", map_link, {}),
    "back_key": ("back_key.script", back_key, {}),
    "headset_turn": ("headset_turn.script", headset_turn, {}),
    "resize": ("resize.script", resize, {}),
}


class Run:
    def __init__(self):
        self.where = []
        self.prints = []
        self.checks = []
        self.lines = []


def main():
    tourguide, case, work = sys.argv[1], sys.argv[2], sys.argv[3]
    script, action, phase = CASES[case]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        desk = Desktop(work)
    except Skip as why:
        print("skipped:", why)
        return 77
    try:
        # A stand-in for the desktop's opener, first on PATH, records what it was given.
        bin_dir = os.path.join(work, "bin")
        os.makedirs(bin_dir)
        opened = os.path.join(work, "opened.txt")
        with open(os.path.join(bin_dir, "xdg-open"), "w") as f:
            f.write('#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done >> "%s"\n' % opened)
        os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)
        desk.env["PATH"] = bin_dir + os.pathsep + desk.env.get("PATH", "")
        data = os.path.join(work, "data")
        proc = subprocess.Popen(
            [tourguide, "--script", os.path.join(SCRIPTS, script), "--data-dir", data,
             "--camera", "none"],
            env=desk.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        run = Run()
        wid = None
        for line in proc.stdout:
            run.lines.append(line)
            sys.stdout.write(line)
            text = line.strip()
            if text.startswith("where ") and ": " in text:
                x, y = text.rsplit(": ", 1)[1].split()
                run.where.append((int(x), int(y)))
            elif " = " in text and text.startswith("LocationManager."):
                run.prints.append(text.split(" = ", 1)[1])
            elif text.startswith("input: the window takes input"):
                wid = wid or desk.window()
                time.sleep(0.2)
                action(desk, wid, run, phase)
        status = proc.wait(60)
        if case == "walk_keys":
            moved = len(run.prints) == 1 and run.prints[0] != '"14.090878, 99.304575"'
            run.checks.append(("the read-out moved", moved, run.prints))
        if case == "map_link":
            got = open(opened).read().splitlines() if os.path.exists(opened) else []
            ok = len(got) == 1 and got[0].startswith("geo:")
            run.checks.append(("the opener got the link as one argument", ok, got))
        if case == "back_key":
            ended = any("the app ended normally" in l for l in run.lines)
            run.checks.append(("the back key on the base page ended the app", ended, ""))
            saved = subprocess.run(
                ["sqlite3", os.path.join(data, "prefs.sqlite"),
                 "select value from prefs where key='Checked'"], capture_output=True, text=True)
            if shutil.which("sqlite3"):
                run.checks.append(("the store was saved", "7" in saved.stdout, saved.stdout))
        failed = [c for c in run.checks if not c[1]]
        for name, ok, detail in run.checks:
            print("check: %s: %s %s" % (name, "ok" if ok else "FAILED", detail))
        if status != 0:
            print("the script failed with status", status)
            return 1
        return 1 if failed else 0
    finally:
        desk.close()


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
