"""The server under faults, as a program:

    faults.py SERVER MAKE_PACK CONTENT WORK [POSTGRES_STATE]

1. kill -9 in the middle of a stream of surveys from several clients: after a restart every
   record that was answered 200 is in the store (SQLite, and PostgreSQL when its private server
   runs).
2. A full disk (SQLite): a tmpfs of 1.5 MB when run as root, else a file-size limit on the
   process: surveys are answered 503 with nothing changed, the lists are still served, and
   every record acknowledged before is there once the store has room again.
"""
import json
import os
import resource
import shutil
import subprocess
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from server_process import Checks, Server, Staff, add_staff, postgres_uri, survey_path  # noqa: E402

PASSWORD = "a long enough password"
check = Checks()


def stored_names(server):
    staff = Staff(server, "anna", PASSWORD)
    status, body = staff.get("/staff/api/export.geojson")
    assert status == 200, status
    return {f["properties"]["name"] for f in json.loads(body)["features"]}


def stream(server, prefix, acknowledged, stop, limit):
    """One client: surveys one after another until told to stop or the server is gone."""
    n = 0
    while not stop.is_set() and n < limit:
        name = f"{prefix}-{n}"
        try:
            status, _, _ = server.get(survey_path(name))
        except OSError:
            return
        if status == 200:
            acknowledged.append(name)
        n += 1


def kill_during_stream(exe, pack, database, label):
    add_staff(exe, pack, database, "anna", PASSWORD)
    server = Server(exe, pack, database)
    acknowledged, stop = [], threading.Event()
    clients = [threading.Thread(target=stream, args=(server, f"k{i}", acknowledged, stop, 2000))
               for i in range(6)]
    for c in clients:
        c.start()
    deadline = time.monotonic() + 60
    while len(acknowledged) < 150 and time.monotonic() < deadline:
        time.sleep(0.01)
    server.kill()
    stop.set()
    for c in clients:
        c.join()
    again = Server(exe, pack, database)
    try:
        names = stored_names(again)
        lost = [n for n in acknowledged if n not in names]
        check(f"{label}: kill -9 after {len(acknowledged)} acknowledged records loses none",
              len(acknowledged) >= 150 and not lost, f"lost {lost[:5]}")
    finally:
        again.stop()


def full_disk(exe, pack, work):
    disk = work / "disk"
    disk.mkdir()
    mounted = False
    preexec = None
    if os.geteuid() == 0 and not os.environ.get("TG_FAULTS_NO_MOUNT"):
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1536k", "tmpfs", str(disk)],
                                 capture_output=True).returncode == 0
    how = "a 1.5 MB tmpfs"
    if not mounted:
        # Without root: the process may write no file beyond 1.5 MB.
        limit = 1536 * 1024
        preexec = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))  # noqa: E731
        how = "a 1.5 MB file-size limit"
    try:
        database = disk / "server.sqlite"
        add_staff(exe, pack, database, "anna", PASSWORD)
        server = Server(exe, pack, database, preexec=preexec)
        acknowledged, refused = [], None
        try:
            long_name = "x" * 200
            for n in range(20000):
                status, headers, body = server.get(survey_path(f"{long_name}-{n}"))
                if status == 200:
                    acknowledged.append(f"{long_name}-{n}")
                else:
                    refused = (status, headers, body)
                    break
            check(f"a full disk ({how}) answers 503 with a retry time",
                  refused is not None and refused[0] == 503 and "Retry-After" in refused[1],
                  repr(refused))
            status, _, body = server.get(survey_path("after the disk filled"))
            check("and goes on refusing while it is full", status == 503, status)
            status, _, body = server.get("/points/mainpoint.txt")
            check("the lists are still served", status == 200 and body.startswith(b"14."), status)
        finally:
            server.stop()
        # Room again: the store moved to a roomy folder, as an operator frees space.
        roomy = work / "roomy"
        roomy.mkdir()
        for f in disk.iterdir():
            shutil.copy(f, roomy / f.name)
    finally:
        if mounted:
            subprocess.run(["umount", str(disk)])
    again = Server(exe, pack, roomy / "server.sqlite")
    try:
        names = stored_names(again)
        lost = [n for n in acknowledged if n not in names]
        check(f"every one of the {len(acknowledged)} records acknowledged before is kept",
              len(acknowledged) >= 20 and not lost, f"lost {len(lost)}")
        status, _, _ = again.get(survey_path("room again"))
        check("with room again a survey is taken", status == 200, status)
    finally:
        again.stop()


def main():
    exe, make_pack, content, work = sys.argv[1], sys.argv[2], sys.argv[3], Path(sys.argv[4])
    pg_state = sys.argv[5] if len(sys.argv) > 5 else None
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    pack = work / "pack"
    subprocess.run([sys.executable, make_pack, str(pack), "--content", content], check=True)
    kill_during_stream(exe, pack, work / "kill.sqlite", "SQLite")
    uri = postgres_uri(pg_state) if pg_state else None
    if uri:
        kill_during_stream(exe, pack, uri, "PostgreSQL")
    else:
        print("skip PostgreSQL: no private server")
    full_disk(exe, pack, work)
    return check.summary()


if __name__ == "__main__":
    sys.exit(main())
