#!/usr/bin/env python3
"""Lays out the web site of a built province pack: the page and its script, the web app's .js,
.wasm and .data, the province (the pack's content, pictures and map) as one download beside the
app, the panoramas, voices and photos under assets/ (fetched when first wanted), a web app
manifest with the province's names and the icons, and the service worker.

    lay_out.py site --app-dir DIR --province PACK --out SITE
    lay_out.py package --province PACK --out DIR    (the province download and assets/ only)

PACK is what tourguide-pack build writes (province.json, content/, assets/, map/); DIR holds
the web-app build's tourguide-web.{js,wasm,data}. SITE is emptied first when it is a site this
script laid out (or empty), and refused otherwise.
"""

import argparse
import fnmatch
import hashlib
import json
import os
import shutil
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
APP_FILES = ["tourguide-web.js", "tourguide-web.wasm", "tourguide-web.data"]
# Content fetched on demand: the panoramas, the guide's voices and the popups' photos. The rest
# of the pack is the province's start-up download.
ON_DEMAND = ["pano_*", "voice_*", "photo_*"]
# Where the app finds each part of the pack in the browser's file system.
MOUNTS = [("content", "/app/data"), ("assets", "/app/assets"), ("map", "/app/map")]
PACKAGE = "province.data"
PACKAGE_INDEX = "province-files.json"
MARKER = ".tourguide-web"


def icons_dir():
    """Installed beside this script; in the source tree, the packaging's."""
    for d in (HERE, HERE.parent.parent / "packaging"):
        if (d / "org.phuphanawan.TourGuide-256.png").is_file():
            return d
    sys.exit(f"lay_out: the icons are missing beside {HERE}")


def on_demand(name):
    return any(fnmatch.fnmatch(name, p) for p in ON_DEMAND)


def package(province: Path, out: Path):
    """The province's start-up files as one download and its index, and assets/ on demand."""
    files = []
    for part, mount in MOUNTS:
        root = province / part
        if not root.is_dir():
            continue
        for p in sorted(root.rglob("*")):
            rel = p.relative_to(root)
            # Nothing hidden (the build's own notes); what is fetched on demand stays out.
            if not p.is_file() or any(s.startswith(".") for s in rel.parts):
                continue
            if part == "assets" and on_demand(p.name):
                continue
            files.append((p, f"{mount}/{rel.as_posix()}"))
    (out / "assets").mkdir(parents=True, exist_ok=True)
    index, offset = [], 0
    with open(out / PACKAGE, "wb") as data:
        for p, path in files:
            body = p.read_bytes()
            data.write(body)
            index.append({"path": path, "start": offset, "end": offset + len(body)})
            offset += len(body)
    (out / PACKAGE_INDEX).write_text(json.dumps({"size": offset, "files": index}) + "\n",
                                     encoding="utf-8")
    content = sorted(p for p in (province / "assets").glob("*") if on_demand(p.name))
    for p in content:
        shutil.copy(p, out / "assets" / p.name)
    return [PACKAGE, PACKAGE_INDEX], content


def web_manifest(summary):
    th, en = summary["name"]["th"], summary["name"]["en"]
    return {
        "name": f"คู่มือนำเที่ยว{th} · {en} Tour Guide",
        "short_name": th,
        "description": f"Bilingual tour guide of {en} province",
        "lang": "th",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "orientation": "any",
        "background_color": "#10251f",
        "theme_color": "#1d5c4a",
        "icons": [
            {"src": "icon-256.png", "sizes": "256x256", "type": "image/png", "purpose": "any"},
            {"src": "icon.svg", "sizes": "any", "type": "image/svg+xml", "purpose": "any"},
        ],
    }


def fresh_out(out: Path):
    """OUT is emptied only when it is a site this script made (or empty)."""
    if out.exists():
        if not out.is_dir() or (any(out.iterdir()) and not (out / MARKER).exists()):
            sys.exit(f"lay_out: {out} exists and is not a site laid out by this script")
        shutil.rmtree(out)
    out.mkdir(parents=True)
    (out / MARKER).write_text("laid out by lay_out.py\n")


def site(app_dir: Path, province: Path, out: Path):
    for name in APP_FILES[:2]:
        if not (app_dir / name).is_file():
            sys.exit(f"lay_out: {app_dir / name} is missing (build the web-app preset)")
    try:
        summary = json.loads((province / "province.json").read_text(encoding="utf-8"))
        title = web_manifest(summary)["name"]
    except (OSError, ValueError, KeyError) as e:
        sys.exit(f"lay_out: {province / 'province.json'}: not a built pack's summary ({e})")
    fresh_out(out)
    icons = icons_dir()
    page = (HERE / "index.html").read_text(encoding="utf-8").replace("@TITLE@", title)
    (out / "index.html").write_text(page, encoding="utf-8")
    shutil.copy(HERE / "shell.js", out / "shell.js")
    shutil.copy(icons / "org.phuphanawan.TourGuide-256.png", out / "icon-256.png")
    shutil.copy(icons / "org.phuphanawan.TourGuide.svg", out / "icon.svg")
    (out / "manifest.webmanifest").write_text(
        json.dumps(web_manifest(summary), ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
    shell = ["index.html", "shell.js", "manifest.webmanifest", "icon-256.png", "icon.svg"]
    for name in APP_FILES:
        if (app_dir / name).is_file():
            shutil.copy(app_dir / name, out / name)
            shell.append(name)
    packaged, content = package(province, out)
    shell += packaged

    # The cache version follows every file served, so a new build replaces what phones keep.
    digest = hashlib.sha256()
    for rel in sorted(shell) + [f"assets/{p.name}" for p in content]:
        digest.update(rel.encode() + b"\0" + (out / rel).read_bytes())
    sw = (HERE / "sw.js").read_text(encoding="utf-8")
    sw = sw.replace("@VERSION@", digest.hexdigest()[:16]).replace("@SHELL@", json.dumps(shell))
    (out / "sw.js").write_text(sw, encoding="utf-8")

    def mb(paths):
        return sum(os.path.getsize(p) for p in paths) / 1e6

    startup = [out / name for name in shell] + [out / "sw.js"]
    print(f"{out}: wasm {mb([out / 'tourguide-web.wasm']):.2f} MB, "
          f"start-up download {mb(startup):.2f} MB, "
          f"on demand {mb([out / 'assets' / p.name for p in content]):.2f} MB in "
          f"{len(content)} files")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("what", choices=["site", "package"])
    ap.add_argument("--province", required=True, help="a built pack (tourguide-pack build OUT)")
    ap.add_argument("--out", required=True)
    ap.add_argument("--app-dir", help="where the web-app build leaves tourguide-web.{js,wasm,data}")
    args = ap.parse_args()
    province = Path(args.province)
    if not (province / "content").is_dir():
        sys.exit(f"lay_out: {province} is not a built pack (no content/)")
    if args.what == "package":
        package(province, Path(args.out))
        return
    if not args.app_dir:
        sys.exit("lay_out: site needs --app-dir")
    site(Path(args.app_dir), province, Path(args.out))


if __name__ == "__main__":
    main()
