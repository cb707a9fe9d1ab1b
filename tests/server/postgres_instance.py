"""A private PostgreSQL server for the server's tests, from Debian's postgresql package:

    postgres_instance.py start STATE     initdb and pg_ctl start in a new temporary folder,
                                         listening only on a Unix socket there; STATE gets
                                         {"dir": ..., "uri": ...}, or {} without PostgreSQL
    postgres_instance.py stop STATE      stops it and removes the folder

initdb refuses to run as root: as root, the server's files belong to, and it runs as, the
unprivileged user "nobody" (through runuser).
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile


def bindir():
    try:
        found = subprocess.run(["pg_config", "--bindir"], capture_output=True, text=True).stdout.strip()
        if found and os.path.exists(os.path.join(found, "initdb")):
            return found
    except FileNotFoundError:
        pass
    candidates = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
    return os.path.dirname(candidates[-1]) if candidates else None


def as_owner(cmd):
    if os.geteuid() != 0:
        return cmd
    return ["runuser", "-u", "nobody", "--"] + cmd


def start(state):
    bins = bindir()
    if bins is None:
        with open(state, "w") as f:
            json.dump({}, f)
        print("no PostgreSQL installed: its tests skip")
        return 0
    folder = tempfile.mkdtemp(prefix="tg-pg-")
    os.chmod(folder, 0o700)
    if os.geteuid() == 0:
        shutil.chown(folder, "nobody", "nogroup")
    data = os.path.join(folder, "data")
    subprocess.run(as_owner([os.path.join(bins, "initdb"), "-D", data, "-U", "tg", "--auth=trust",
                             "-E", "UTF8", "--no-locale"]),
                   check=True, stdout=subprocess.DEVNULL)
    options = f"-k {folder} -c listen_addresses='' -p 5432 -c fsync=on -c max_connections=60"
    subprocess.run(as_owner([os.path.join(bins, "pg_ctl"), "-D", data, "-l",
                             os.path.join(folder, "log"), "-w", "-t", "60", "-o", options, "start"]),
                   check=True, stdout=subprocess.DEVNULL)
    with open(state, "w") as f:
        json.dump({"dir": folder, "bin": bins,
                   "uri": f"postgresql:///postgres?host={folder}&port=5432&user=tg"}, f)
    print(f"PostgreSQL on {folder}/.s.PGSQL.5432")
    return 0


def stop(state):
    try:
        with open(state) as f:
            info = json.load(f)
    except (OSError, ValueError):
        return 0
    if info.get("dir"):
        subprocess.run(as_owner([os.path.join(info["bin"], "pg_ctl"), "-D",
                                 os.path.join(info["dir"], "data"), "-m", "fast", "-w", "stop"]),
                       stdout=subprocess.DEVNULL)
        shutil.rmtree(info["dir"], ignore_errors=True)
    os.remove(state)
    return 0


if __name__ == "__main__":
    verb, state = sys.argv[1], sys.argv[2]
    sys.exit(start(state) if verb == "start" else stop(state))
