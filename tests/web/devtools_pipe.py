"""Chromium driven through its DevTools protocol over --remote-debugging-pipe.

The browser reads commands from its fd 3 and writes answers and events to its fd 4, each a JSON
message ended by a NUL byte, so Python's standard library is all the test needs.
"""

import base64
import fcntl
import json
import os
import select
import shutil
import struct
import subprocess
import tempfile
import time
import zlib


class ProtocolError(RuntimeError):
    pass


class Browser:
    def __init__(self, executable, args=()):
        self.profile = tempfile.mkdtemp(prefix="tg-chromium-")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def wire_fds():
            # Moved out of the way first, so neither lands on the other's target.
            a = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
            b = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
            os.dup2(a, 3)
            os.dup2(b, 4)

        cmd = [executable, "--remote-debugging-pipe", f"--user-data-dir={self.profile}",
               "--no-first-run", "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--disable-quic", "--disable-features=Translate",
               "--use-angle=swiftshader", "--enable-unsafe-swiftshader", *args]
        # Chromium refuses to start as root with its sandbox on; visitors never run as root.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            cmd.append("--no-sandbox")
        self.proc = subprocess.Popen(cmd, preexec_fn=wire_fds, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     close_fds=False)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next_id = 0
        self.events = []

    def close(self):
        try:
            self.send("Browser.close", timeout=5)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)

    def _read_message(self, deadline):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self._from_browser], [], [], left)
            if not ready:
                return None
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise ProtocolError("the browser closed its pipe: " +
                                    self.proc.stderr.read().decode(errors="replace")[-2000:])
            self._buffer += chunk
        raw, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(raw)

    def send(self, method, params=None, session=None, timeout=30):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            reply = self._read_message(deadline)
            if reply is None:
                raise ProtocolError(f"{method}: no answer in {timeout} s")
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise ProtocolError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def wait_event(self, method, session=None, timeout=30, since=0):
        """The first event named method (of session) from events[since:] on, waiting for it."""
        deadline = time.monotonic() + timeout
        index = since
        while True:
            while index < len(self.events):
                e = self.events[index]
                index += 1
                if e["method"] == method and (session is None or e.get("sessionId") == session):
                    return e
            message = self._read_message(deadline)
            if message is None:
                raise ProtocolError(f"no {method} in {timeout} s")
            if "method" in message:
                self.events.append(message)

    def new_page(self):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})[
            "sessionId"]
        return Page(self, target, session)


class Page:
    def __init__(self, browser, target, session):
        self.browser, self.target, self.session = browser, target, session
        self.send("Page.enable")
        self.send("Runtime.enable")

    def send(self, method, params=None, timeout=30):
        return self.browser.send(method, params, self.session, timeout)

    def navigate(self, url, timeout=30):
        since = len(self.browser.events)
        self.send("Page.navigate", {"url": url})
        self.browser.wait_event("Page.loadEventFired", self.session, timeout, since)

    def reload(self, timeout=30):
        since = len(self.browser.events)
        self.send("Page.reload", {"ignoreCache": False})
        self.browser.wait_event("Page.loadEventFired", self.session, timeout, since)

    def eval(self, expression, timeout=30):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout)
        if "exceptionDetails" in result:
            raise ProtocolError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=30, interval=0.05):
        deadline = time.monotonic() + timeout
        while True:
            value = self.eval(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise ProtocolError(f"still false after {timeout} s: {expression}")
            time.sleep(interval)

    def tap(self, x, y, hold=0.05):
        """A finger down for hold seconds (a person's ordinary tap lasts 0.1 to 0.25 s)."""
        point = {"x": x, "y": y, "radiusX": 4, "radiusY": 4, "force": 1, "id": 1}
        self.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
        time.sleep(hold)
        self.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def screenshot(self, save_as=None, scale=0.25):
        """The page as it shows now, shrunk by scale for quick region checks (saved full size)."""
        width, height = self.eval("[innerWidth, innerHeight]")
        if save_as:
            full = self.send("Page.captureScreenshot", {"format": "png"})["data"]
            with open(save_as, "wb") as f:
                f.write(base64.b64decode(full))
        clip = {"x": 0, "y": 0, "width": width, "height": height, "scale": scale}
        data = self.send("Page.captureScreenshot", {"format": "png", "clip": clip})["data"]
        return Picture.from_png(base64.b64decode(data))


class Picture:
    """An RGB(A) picture decoded from PNG (8 bits a channel, not interlaced, as Chromium writes)."""

    def __init__(self, width, height, channels, rows):
        self.width, self.height, self.channels, self.rows = width, height, channels, rows

    @staticmethod
    def from_png(data):
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError("not a PNG")
        pos, idat, header = 8, b"", None
        while pos < len(data):
            length, kind = struct.unpack(">I4s", data[pos:pos + 8])
            body = data[pos + 8:pos + 8 + length]
            pos += 12 + length
            if kind == b"IHDR":
                header = struct.unpack(">IIBBBBB", body)
            elif kind == b"IDAT":
                idat += body
            elif kind == b"IEND":
                break
        width, height, depth, colour, _, _, interlace = header
        if depth != 8 or interlace or colour not in (2, 6):
            raise ValueError(f"PNG kind not read here: depth {depth} colour {colour}")
        channels = 3 if colour == 2 else 4
        raw = zlib.decompress(idat)
        stride = width * channels
        rows, previous, pos = [], bytearray(stride), 0
        for _ in range(height):
            kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
            pos += 1 + stride
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                if kind == 1:
                    line[i] = (line[i] + a) & 255
                elif kind == 2:
                    line[i] = (line[i] + b) & 255
                elif kind == 3:
                    line[i] = (line[i] + ((a + b) >> 1)) & 255
                elif kind == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            rows.append(bytes(line))
            previous = line
        return Picture(width, height, channels, rows)

    def mean(self, left, top, right, bottom):
        """The mean (r, g, b) of the region, in fractions of the width and height."""
        x0, x1 = int(left * self.width), max(int(left * self.width) + 1, int(right * self.width))
        y0, y1 = int(top * self.height), max(int(top * self.height) + 1, int(bottom * self.height))
        sums, n = [0, 0, 0], 0
        for y in range(y0, y1):
            row = self.rows[y]
            for x in range(x0, x1):
                i = x * self.channels
                sums[0] += row[i]
                sums[1] += row[i + 1]
                sums[2] += row[i + 2]
                n += 1
        return tuple(s / n for s in sums)

    def differs(self, other, region, threshold=8.0):
        """Whether the region's mean colour differs from other's by more than threshold."""
        a, b = self.mean(*region), other.mean(*region)
        return max(abs(x - y) for x, y in zip(a, b)) > threshold

    def changed(self, other, region, tolerance=24):
        """The share of the region's pixels whose colour differs from other's by more than
        tolerance in some channel (a moving picture changes some, however its mean stays)."""
        x0, x1 = int(region[0] * self.width), int(region[2] * self.width)
        y0, y1 = int(region[1] * self.height), int(region[3] * self.height)
        moved = 0
        for y in range(y0, y1):
            a, b = self.rows[y], other.rows[y]
            for x in range(x0, x1):
                i, j = x * self.channels, x * other.channels
                if max(abs(a[i + k] - b[j + k]) for k in range(3)) > tolerance:
                    moved += 1
        return moved / max(1, (x1 - x0) * (y1 - y0))
