#!/usr/bin/env python3
"""A small province made as a tourism office makes one, from the media a person brings: camera
photos (12 megapixels, EXIF orientation 6, baseline and progressive, no restart markers; a PNG),
a panorama without restart markers, a guide's talk recorded into a WAV (espeak-ng), an Ogg and
an MP3 clip. It is checked and built with tourguide-pack as an officer would, its originals
stay untouched, the content checker passes on it, and it is opened in the window, where the
popup shows the turned photo upright; a page of more entries than fit scrolls to its last one.
With --web-app (a web-app build) and a headless Chromium, the same pack's web site shows the
photo upright in the browser too.

    real_photo_pack.py TOURGUIDE_PACK TOURGUIDE WITH_X WORK [--web-app DIR]

--web-app names a web-app build; where it holds no tourguide-web.js the browser part is left
out.

Exit 77 when a tool it needs (Xvfb, espeak-ng, cjpeg, sox) is missing.
"""

import argparse
import hashlib
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(ROOT / "tests" / "web"))
from devtools_pipe import Picture  # noqa: E402

SKY, GROUND, SUN = (70, 130, 230), (40, 150, 60), (250, 220, 40)

MANIFEST = """# A small province from real media.
[province]
id = "real-photos"
name = { th = "จังหวัดภาพจริง", en = "Real Photo Province" }
attribution = "Map data: none"
map_area = { west = 100.0, south = 13.0, east = 100.1, north = 13.1 }
list_origin = { latitude = 13.05, longitude = 100.05 }

[server]
collection = "http://127.0.0.1:8080"

[[topics]]
id = "nature"
name = { th = "ธรรมชาติ", en = "Nature" }
colour = [0.5, 0.8, 0.6]

[[markers]]
id = "ring"

[[panoramas]]
id = "pano_hill"
label = { th = "ยอดเขา", en = "Hilltop" }
file = "panoramas/hill.jpg"

[[sites]]
id = "meadow"
name = { th = "ทุ่งหญ้า", en = "The Meadow" }
latitude = 13.02
longitude = 100.02
radius_km = 0.05
marker = "ring"
topic = "nature"
panoramas = ["pano_hill"]
[sites.talk]
th = ["นี่คือทุ่งหญ้า"]
en = ["This is the meadow, seen from the path."]
clip_en = "voices/meadow_en.wav"
clip_th = "voices/meadow_th.ogg"
[[sites.pages]]
th = ["ทุ่งหญ้า"]
en = ["The Meadow"]
[[sites.photos]]
file = "photos/meadow.jpg"

[[sites]]
id = "ridge"
name = { th = "สันเขา", en = "The Ridge" }
latitude = 13.03
longitude = 100.03
radius_km = 0.05
marker = "ring"
topic = "nature"
[sites.talk]
th = ["นี่คือสันเขา"]
en = ["This is the ridge."]
clip_en = "voices/ridge_en.mp3"
[[sites.pages]]
th = ["สันเขา"]
en = ["The Ridge"]
[[sites.photos]]
file = "photos/ridge.jpg"
[[sites.photos]]
file = "photos/ridge.png"

[[stamps]]
id = "meadow"
name = { th = "ทุ่งหญ้า", en = "Meadow" }
sites = ["meadow"]

[[stamps]]
id = "ridge"
name = { th = "สันเขา", en = "Ridge" }
sites = ["ridge"]

[general_guide]
site = "meadow"
"""

# Drawn sites to fill a topic page beyond what it shows at once.
FILLER = """
[[sites]]
id = "spot{n}"
name = {{ th = "จุด {n}", en = "Spot {n}" }}
topic = "nature"
[[sites.pages]]
th = ["จุด {n}"]
en = ["Spot {n}"]
"""


def colour(x, y, width, height):
    """What the camera saw at (x, y): sky over ground, a sun at the upper left."""
    if width // 8 <= x < width // 4 and height // 8 <= y < height // 4:
        return SUN
    return SKY if y < height // 2 else GROUND


def scene(width, height):
    """The scene as rows of RGB, upright."""
    def row(y):
        return b"".join(bytes(colour(x, y, width, height)) * n for x, n in runs(width))
    def runs(w):
        cuts = sorted({0, w // 8, w // 4, w})
        return [(a, b - a) for a, b in zip(cuts, cuts[1:])]
    return [row(y) for y in range(height)]


def turned_for_orientation_6(width, height):
    """The pixels a camera held upright stores with orientation 6 (shown turned a quarter
    clockwise): row sy holds the scene's column width - 1 - sy, top to bottom."""
    cuts = sorted({0, height // 8, height // 4, height // 2, height})
    rows = []
    for sy in range(width):
        x = width - 1 - sy
        rows.append(b"".join(bytes(colour(x, a, width, height)) * (b - a)
                             for a, b in zip(cuts, cuts[1:])))
    return rows, height, width


def ppm(path, rows, width, height):
    path.write_bytes(b"P6 %d %d 255\n" % (width, height) + b"".join(rows))


def png(path, rows, width, height):
    raw = b"".join(b"\0" + r for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height,
                                                                       8, 2, 0, 0, 0)) +
                     chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def jpeg(path, rows, width, height, orientation=1, progressive=False):
    source = path.with_suffix(".ppm")
    ppm(source, rows, width, height)
    args = ["cjpeg", "-quality", "90"] + (["-progressive"] if progressive else [])
    data = subprocess.run(args + [str(source)], capture_output=True, check=True).stdout
    source.unlink()
    if orientation != 1:
        # An APP1 Exif segment with one tag, the orientation, in little-endian TIFF.
        tiff = b"II*\0\x08\0\0\0" + b"\x01\0" + b"\x12\x01\x03\0\x01\0\0\0" + bytes(
            [orientation, 0, 0, 0]) + b"\0\0\0\0"
        body = b"Exif\0\0" + tiff
        data = data[:2] + b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body + data[2:]
    path.write_bytes(data)


def make_pack(pack):
    for d in ("photos", "panoramas", "voices"):
        (pack / d).mkdir(parents=True, exist_ok=True)
    # A phone's 12 megapixels, held upright and stored turned.
    w, h = 4000, 3000
    stored, sw, sh = turned_for_orientation_6(w, h)
    jpeg(pack / "photos" / "meadow.jpg", stored, sw, sh, orientation=6)
    jpeg(pack / "photos" / "ridge.jpg", scene(3000, 2000), 3000, 2000, progressive=True)
    png(pack / "photos" / "ridge.png", scene(800, 600), 800, 600)
    jpeg(pack / "panoramas" / "hill.jpg", scene(4096, 2048), 4096, 2048)
    subprocess.run(["espeak-ng", "-v", "en", "-w", str(pack / "voices" / "meadow_en.wav"),
                    "This is the meadow, seen from the path."], check=True)
    for name in ("meadow_th.ogg", "ridge_en.mp3"):
        subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", str(pack / "voices" / name),
                        "synth", "1.5", "sine", "440"], check=True)
    (pack / "province.toml").write_text(MANIFEST, encoding="utf-8")


def digests(folder):
    return {p.relative_to(folder): hashlib.sha256(p.read_bytes()).hexdigest()
            for p in sorted(folder.rglob("*")) if p.is_file()}


class Checks:
    def __init__(self):
        self.passed = self.failed = 0

    def __call__(self, name, ok, detail=""):
        print(f"{'ok  ' if ok else 'FAIL'} {name}{': ' + detail if detail and not ok else ''}",
              flush=True)
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        return ok


def run(args, **kw):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, timeout=600, **kw)


def upright(picture, box):
    """Whether a region shows the scene upright: sky above ground, the sun in the upper left."""
    left, top, right, bottom = box
    w, h = right - left, bottom - top
    def mean(x0, y0, x1, y1):
        pw, ph = picture.width, picture.height
        return tuple(round(v) for v in picture.mean((left + x0 * w) / pw, (top + y0 * h) / ph,
                                                    (left + x1 * w) / pw, (top + y1 * h) / ph))
    sky, ground = mean(0.6, 0.05, 0.95, 0.35), mean(0.1, 0.7, 0.9, 0.95)
    # Cropped to the frame's shape around the middle, the sun is near the top.
    sun = mean(0.15, 0.03, 0.22, 0.12)
    ok = sky[2] > sky[1] > sky[0] and ground[1] > ground[2] and ground[1] > ground[0] and \
        sun[0] > 180 and sun[1] > 160
    return ok, f"sky {sky}, ground {ground}, sun {sun}"


def window_popup(checks, tourguide, with_x, out, work):
    """The popup in the window: the photo turned by its orientation shows upright."""
    script = work / "popup.script"
    shot = work / "popup.png"
    script.write_text("\n".join([
        "pref set Tutorial int 1", "pref set language text EN", "frames 7",
        "press OnButtonRoute", "press OnButtonRouteTopic 0", "frames 10",
        "click MainCanvas/PopupNature/Content/Entry0", "frames 30",
        "expect shown MainCanvas/PopupInfo",
        "where MainCanvas/PopupInfo/ImageView corners", f"screenshot {shot}"]) + "\n")
    done = run([with_x, tourguide, "--province", out, "--script", script, "--data-dir",
                work / "window-data"])
    if done.returncode == 77:
        raise SystemExit(77)
    if not checks("the pack opens in the window and its popup shows", done.returncode == 0,
                  (done.stdout + done.stderr)[-2000:]):
        return
    corners = next(l for l in done.stdout.splitlines() if "corners:" in l)
    box = [float(v) for v in corners.rsplit(":", 1)[1].split()]
    ok, detail = upright(Picture.from_png(shot.read_bytes()), box)
    checks("the popup shows the turned camera photo upright", ok, detail)


def scrolling_page(checks, tourguide, pack_tool, work):
    """A topic page of more entries than it shows: the last one is out of reach until the page
    is scrolled, then it opens."""
    pack = work / "many"
    shutil.copytree(work / "pack", pack)
    with open(pack / "province.toml", "a", encoding="utf-8") as f:
        for n in range(4):
            f.write(FILLER.format(n=n))
    out = work / "many-out"
    done = run([pack_tool, "build", pack, "--out", out])
    if not checks("a pack of six sites on one page builds", done.returncode == 0, done.stdout):
        return
    script = work / "scroll.script"
    script.write_text("\n".join([
        "pref set Tutorial int 1", "pref set language text EN", "frames 7",
        "press OnButtonRoute", "press OnButtonRouteTopic 0", "frames 10",
        "click MainCanvas/PopupNature/Content/Entry5", "frames 30",
        "expect hidden MainCanvas/PopupInfo",
        "drag 540 300 540 1700 10", "drag 540 300 540 1700 10", "frames 10",
        "click MainCanvas/PopupNature/Content/Entry5", "frames 30",
        "expect shown MainCanvas/PopupInfo",
        "expect text MainCanvas/PopupNature/Content/Entry5/EN/Label \"Spot 3\""]) + "\n")
    done = run([tourguide, "--headless", "--province", out, "--script", script, "--data-dir",
                work / "scroll-data"])
    checks("the page scrolls to its last entry, which opens", done.returncode == 0,
           (done.stdout + done.stderr)[-1500:])


def web_popup(checks, tourguide, out, web_app, work):
    """The pack's own web site in headless Chromium: the photo upright there too."""
    import chromium_test as web  # noqa: E402
    chromium = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    if not chromium:
        print("skip the web app: no chromium-headless-shell (tools/install-deps --browser)")
        return
    site = out / "web"
    if not checks("the pack's web site is laid out", (site / "province.data").is_file() and
                  (site / "tourguide-web.wasm").is_file()):
        return
    server = web.Server(site)
    shots = work / "web-shots"
    shots.mkdir(exist_ok=True)
    s = web.Session(chromium, server, shots)

    class Layout(web.Layout):
        def where(self, lines, refs, landscape=False):
            scratch = Path(tempfile.mkdtemp(prefix="where-", dir=work))
            script = scratch / "where.script"
            script.write_text("\n".join(lines + [f"where {r}" for r in refs]) + "\n")
            done = run([self.runner, "--headless", "--province", out, "--script", script,
                        "--data-dir", scratch])
            found = {}
            for line in done.stdout.splitlines():
                line = line.strip()
                if line.startswith("where ") and ": " in line:
                    ref, xy = line[len("where "):].rsplit(": ", 1)
                    v = [float(n) for n in xy.split()]
                    k = web.VIEWPORT["width"] / 1080
                    found[ref] = [n * k for n in v]
            missing = [r for r in refs if r not in found]
            if missing:
                raise web.ProtocolError(f"the runner did not place {missing}: {done.stdout[-800:]}")
            return [found[r] for r in refs]

    layout = Layout(tourguide)
    try:
        s.launch()
        s.start()
        web.settle(1.5)
        (skip,) = layout.where(["frames 1"], ["TutorialCanvas/ButtonSkip"])
        s.page.tap(*skip)
        web.settle(1.5)
        (english,) = layout.where(["frames 1", "press OnButtonSkip", "frames 8"],
                                  ["MainCanvas/PopupChangeLanguage/Panel/ButtonEnglish"])
        s.page.tap(*english)
        web.settle()
        steps = web.MENU_EN
        for ref, then in (("MainCanvas/Base/ButtonRoute", ["press OnButtonRoute", "frames 30"]),
                          ("MainCanvas/PopupRoute/ButtonTopic0",
                           ["press OnButtonRouteTopic 0", "frames 30"]),
                          ("MainCanvas/PopupNature/Content/Entry0", [])):
            (at,) = layout.where(steps, [ref])
            s.page.tap(*at)
            web.settle(1.5)
            steps = steps + then
        s.page.wait_for("performance.getEntriesByType('resource')"
                        ".some(e => e.name.includes('/assets/photo_'))", 30)
        web.settle(2.0)
        (box,) = layout.where(steps + ["click MainCanvas/PopupNature/Content/Entry0",
                                       "frames 30"],
                              ["MainCanvas/PopupInfo/ImageView corners"])
        shot = s.page.screenshot(save_as=str(shots / "popup.png"), scale=1)
        ok, detail = upright(shot, box)
        checks("the web app's popup shows the turned camera photo upright", ok, detail)
    except web.ProtocolError as e:
        checks("the browser answered", False, str(e))
    finally:
        s.close()
        server.stop()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("pack_tool")
    ap.add_argument("tourguide")
    ap.add_argument("with_x")
    ap.add_argument("work")
    ap.add_argument("--web-app", default=None)
    a = ap.parse_args()
    for tool in ("espeak-ng", "cjpeg", "sox"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed")
            return 77
    if a.web_app and not (Path(a.web_app) / "tourguide-web.js").is_file():
        print(f"the web app is not built at {a.web_app}: its part is left out")
        a.web_app = None
    work = Path(a.work)
    shutil.rmtree(work, ignore_errors=True)
    pack, out = work / "pack", work / "out"
    make_pack(pack)
    before = digests(pack)
    checks = Checks()

    done = run([a.pack_tool, "check", pack])
    checks("check finds no error", done.returncode == 0, done.stdout)
    build = [a.pack_tool, "build", pack, "--out", out] + (
        ["--web-app", a.web_app] if a.web_app else [])
    done = run(build)
    checks("the pack builds", done.returncode == 0, done.stdout + done.stderr)
    checks("the originals stay untouched", digests(pack) == before)
    print("\n".join(l for l in done.stdout.splitlines() if l.startswith("[")))
    done = run([a.tourguide, "--check-content", "--province", out])
    checks("the content checker passes on the pack", done.returncode == 0,
           done.stdout + done.stderr)
    again = run(build)
    checks("a rebuild with nothing changed makes nothing again",
           again.returncode == 0 and "0 made again" in again.stdout and
           "0 drawn again" in again.stdout, again.stdout)

    window_popup(checks, a.tourguide, a.with_x, out, work)
    scrolling_page(checks, a.tourguide, a.pack_tool, work)
    if a.web_app:
        web_popup(checks, a.tourguide, out, Path(a.web_app), work)
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
