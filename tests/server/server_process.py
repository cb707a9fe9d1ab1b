"""The server run as a program, for the tests that need a real process: start on a free
loopback port, sign in over HTTP, stop."""
import http.client
import json
import os
import re
import select
import subprocess
import threading
import time
import urllib.parse


class Server:
    def __init__(self, exe, province, database, extra=(), preexec=None, env=None):
        self.exe, self.province, self.database = exe, province, database
        self.proc = subprocess.Popen(
            [exe, "--province", str(province), "--database", str(database), "--port", "0",
             "--threads", "8", *extra],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, preexec_fn=preexec, env=env)
        self.log = ""
        self.port = None
        # Read as it comes: a buffered reader could hold the line we wait for.
        fd = self.proc.stderr.fileno()
        deadline = time.monotonic() + 30
        while self.port is None:
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError("the server did not start:\n" + self.log)
            ready, _, _ = select.select([fd], [], [], 1)
            if ready:
                chunk = os.read(fd, 65536)
                self.log += chunk.decode(errors="replace")
                m = re.search(r"Listening on http://[^:]+:(\d+)", self.log)
                if m:
                    self.port = int(m.group(1))
        self.base = f"http://127.0.0.1:{self.port}"
        # The log is read on, so that a full pipe never holds the server up.
        self._drain = threading.Thread(target=self._read_log, args=(fd,), daemon=True)
        self._drain.start()

    def _read_log(self, fd):
        while True:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                return
            if not chunk:
                return
            self.log += chunk.decode(errors="replace")

    def request(self, method, path, body=None, headers=None, timeout=30):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            c.request(method, path, body=body, headers=headers or {})
            r = c.getresponse()
            return r.status, dict(r.getheaders()), r.read()
        finally:
            c.close()

    def get(self, path, headers=None):
        return self.request("GET", path, headers=headers)

    def kill(self):
        self.proc.kill()
        self.proc.wait()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._drain.join(timeout=5)


def add_staff(exe, province, database, name, password):
    subprocess.run([exe, "--add-staff", name, "--province", str(province), "--database",
                    str(database)], input=password + "\n", text=True, check=True,
                   capture_output=True)


class Staff:
    """A signed-in staff session over plain HTTP."""

    def __init__(self, server, name, password):
        self.server = server
        status, headers, body = server.request(
            "POST", "/staff/api/signin", json.dumps({"name": name, "password": password}),
            {"Content-Type": "application/json"})
        if status != 200:
            raise RuntimeError(f"sign-in: {status} {body!r}")
        self.cookie = headers["Set-Cookie"].split(";")[0]
        self.csrf = json.loads(body)["csrf"]

    def get(self, path):
        status, _, body = self.server.get(path, {"Cookie": self.cookie})
        return status, body

    def post(self, path, value):
        return self.server.request("POST", path, json.dumps(value),
                                   {"Content-Type": "application/json", "Cookie": self.cookie,
                                    "X-CSRF-Token": self.csrf})


def survey_path(name, lat=14.0911884307861, lon=99.3058776855469, radius="0.05", file="site1"):
    """The request exactly as the app builds it."""
    q = urllib.parse.quote
    return ("/gateway/tallowmere/test/write.php?file=" + q(file, safe="") + ".txt&lat=" +
            q(repr(lat), safe="") + ";&long=" + q(repr(lon), safe="") + ";&name=" +
            q(name, safe="") + ";&radius=" + q(radius, safe="") + ";")


def postgres_uri(state_file):
    """A fresh database on the private PostgreSQL server, or None."""
    try:
        with open(state_file) as f:
            info = json.load(f)
    except (OSError, ValueError):
        return None
    if not info.get("uri"):
        return None
    name = f"tgfault_{os.getpid()}_{int(time.time() * 1000) % 100000}"
    subprocess.run([os.path.join(info["bin"], "psql"), info["uri"], "-q", "-c",
                    f"CREATE DATABASE {name}"], check=True, capture_output=True)
    return info["uri"].replace("/postgres?", f"/{name}?")


class Checks:
    """Named checks printed as they run, closing with the 'N passed, N failed' line."""

    def __init__(self):
        self.passed, self.failed = [], []

    def __call__(self, what, ok, detail=""):
        print(("ok   " if ok else "FAIL ") + what + (f": {detail}" if detail and not ok else ""))
        (self.passed if ok else self.failed).append(what)
        return ok

    def summary(self):
        print(f"{len(self.passed)} passed, {len(self.failed)} failed")
        return 1 if self.failed else 0
