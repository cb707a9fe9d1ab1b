"""Runs scripts against a real HTTP server on a loopback port, several times each, and checks
that every run prints the same transcript and passes. The server answers the point lists, the
collection server and map tiles (/tiles/Z/X/Y.png); "{base}" in the further options stands for
its address.

    loopback.py TOURGUIDE WORKDIR SCRIPT RUNS [MORE OPTIONS FOR THE EXECUTABLE]
"""
import http.server
import re
import shutil
import struct
import subprocess
import sys
import threading
import time
import zlib
from pathlib import Path

MAIN = b"14.5;99.5;Loopback_Gate;14.5001;99.5001;0.05"
ENVI = b"tree01;14.5;99.5"


def png_tile(size=256, rgb=(200, 220, 190)):
    """A plain tile as a tile server sends it."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    row = b"\x00" + bytes(rgb) * size
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * size))
            + chunk(b"IEND", b""))


TILE = png_tile()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        # A little real time per answer, as a real server takes: without virtual time the
        # answer would land in a frame that changes from run to run.
        time.sleep(0.05)
        if self.path == "/mainpoint.txt":
            body = MAIN
        elif self.path == "/envipoint.txt":
            body = ENVI
        elif self.path.startswith("/gateway/tallowmere/test/write.php?"):
            body = b"saved"
        elif re.fullmatch(r"/tiles/\d+/\d+/\d+\.png", self.path):
            body = TILE
        else:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type",
                         "image/png" if self.path.startswith("/tiles/") else "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    exe, work, script, runs = sys.argv[1], Path(sys.argv[2]), sys.argv[3], int(sys.argv[4])
    extra = sys.argv[5:]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    options = [
        "--set", "2:LoadDataLocation.isTestURL=true",
        "--set", f"2:LoadDataLocation.pathMainpointTest={base}/mainpoint.txt",
        "--set", f"2:LoadDataLocation.pathEnvipointTest={base}/envipoint.txt",
        "--set", f"2:LocationManager.serverBaseAddress={base}",
    ] + [option.replace("{base}", base) for option in extra]
    transcripts = []
    try:
        for run in range(runs):
            data = work / f"data-{run}"
            shutil.rmtree(data, ignore_errors=True)
            done = subprocess.run(
                [exe, "--headless", "--script", script, "--data-dir", str(data)] + options,
                capture_output=True, text=True, timeout=120)
            if done.returncode != 0:
                print(done.stdout + done.stderr)
                print(f"run {run}: exit {done.returncode}")
                return 1
            transcripts.append(done.stdout)
    finally:
        server.shutdown()
    for run, t in enumerate(transcripts[1:], start=1):
        if t != transcripts[0]:
            print(transcripts[0])
            print(t)
            print(f"run {run} printed another transcript than run 0")
            return 1
    print(f"{runs} runs, one transcript of {len(transcripts[0].splitlines())} lines")
    return 0


if __name__ == "__main__":
    sys.exit(main())
