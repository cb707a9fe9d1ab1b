"""Runs scripts against a real HTTP server on a loopback port, several times each, and checks
that every run prints the same transcript and passes.

    loopback.py TOURGUIDE WORKDIR SCRIPT RUNS [MORE OPTIONS FOR THE EXECUTABLE]
"""
import http.server
import shutil
import subprocess
import sys
import threading
import time
from pathlib import Path

MAIN = b"14.5;99.5;Loopback_Gate;14.5001;99.5001;0.05"
ENVI = b"tree01;14.5;99.5"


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
        else:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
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
    ] + extra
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
