"""Load on the server from this machine (not part of ctest): many visitors fetching the point
lists and the web site while staff surveys arrive, for SQLite and for PostgreSQL.

    load_test.py SERVER MAKE_PACK CONTENT WORK [--seconds 10] [--visitors 64] [--surveyors 4]

Runs two wrk processes against 127.0.0.1 at once and prints requests per second and the 99th
percentile latency of each, with the machine's core count and load.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from server_process import Server, postgres_uri  # noqa: E402

VISITORS_LUA = """
local paths = {"/points/mainpoint.txt", "/points/envipoint.txt", "/", "/app.0123abcd.js", "/sw.js"}
local n = 0
request = function()
  n = n + 1
  return wrk.format("GET", paths[(n % #paths) + 1], {["Accept-Encoding"] = "gzip"})
end
"""
# Every survey its own record: a name of the thread and a count.
SURVEYS_LUA = """
local n = 0
local id = tostring(math.random(1, 1e9))
request = function()
  n = n + 1
  return wrk.format("GET", "/gateway/tallowmere/test/write.php?file=load.txt&lat=14.0911884307861;" ..
    "&long=99.3058776855469;&name=Load%20" .. id .. "-" .. n .. ";&radius=0.05;")
end
"""


def wrk(base, lua, connections, threads, seconds):
    return subprocess.Popen(["wrk", "--latency", "-t", str(threads), "-c", str(connections),
                             "-d", f"{seconds}s", "-s", str(lua), base],
                            stdout=subprocess.PIPE, text=True)


def figures(output):
    rps = re.search(r"Requests/sec:\s+([\d.]+)", output)
    p99 = re.search(r"^\s+99%\s+([\d.]+)(us|ms|s)", output, re.M)
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)", output)
    scale = {"us": 0.001, "ms": 1, "s": 1000}
    return (float(rps.group(1)) if rps else 0,
            float(p99.group(1)) * scale[p99.group(2)] if p99 else 0,
            int(errors.group(1)) if errors else 0)


def run(label, exe, pack, database, work, a):
    server = Server(exe, pack, database, extra=["--threads", str(a.threads)])
    try:
        (work / "visitors.lua").write_text(VISITORS_LUA)
        (work / "surveys.lua").write_text(SURVEYS_LUA)
        v = wrk(server.base, work / "visitors.lua", a.visitors, 2, a.seconds)
        s = wrk(server.base, work / "surveys.lua", a.surveyors, 1, a.seconds)
        vo, so = v.communicate()[0], s.communicate()[0]
    finally:
        server.stop()
    for who, out, conns in (("visitors", vo, a.visitors), ("surveys", so, a.surveyors)):
        rps, p99, errors = figures(out)
        print(f"{label:10} {who:8} {conns:3} connections: {rps:9.0f} requests/s, p99 {p99:7.2f} ms"
              f"{'' if not errors else f', {errors} errors'}")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("server")
    p.add_argument("make_pack")
    p.add_argument("content")
    p.add_argument("work", type=Path)
    p.add_argument("--seconds", type=int, default=10)
    p.add_argument("--visitors", type=int, default=64)
    p.add_argument("--surveyors", type=int, default=4)
    p.add_argument("--threads", type=int, default=16)
    p.add_argument("--postgres-state")
    a = p.parse_args()
    if not shutil.which("wrk"):
        sys.exit("load_test: no wrk (apt-get install wrk)")
    shutil.rmtree(a.work, ignore_errors=True)
    a.work.mkdir(parents=True)
    pack = a.work / "pack"
    subprocess.run([sys.executable, a.make_pack, str(pack), "--content", a.content], check=True)
    print(f"{os.cpu_count()} cores, load average {open('/proc/loadavg').read().split()[0]} "
          f"before the run; {a.seconds} s each, server threads {a.threads}")
    run("SQLite", a.server, pack, a.work / "load.sqlite", a.work, a)
    uri = postgres_uri(a.postgres_state) if a.postgres_state else None
    if uri:
        run("PostgreSQL", a.server, pack, uri, a.work, a)
    print(f"load average {open('/proc/loadavg').read().split()[0]} after")


if __name__ == "__main__":
    main()
