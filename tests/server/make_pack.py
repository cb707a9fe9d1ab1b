"""Lays out a small built province pack in the pack tool's layout, for the server's tests:

    make_pack.py OUT --content DIR [--assets DIR] [--map DIR] [--web DIR]

OUT/content is a copy of the content directory (and OUT/province.json that of the pack it
belongs to, when it is a built pack's), OUT/assets a link to the assets, OUT/map a copy
of a map pack (or one base tile and one name when none is given), OUT/web the web site given or
a small stand-in page, and OUT/province.json the summary the server reads.
"""
import argparse
import json
import shutil
import sqlite3
import struct
import zlib
from pathlib import Path

# A 1x1 green PNG, the stand-in tile.
def tiny_png():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"\x00\x40\xa0\x40"
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def stand_in_tiles(file, name):
    db = sqlite3.connect(file)
    db.executescript("CREATE TABLE metadata(name TEXT, value TEXT);"
                     "CREATE TABLE tiles(zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER,"
                     " tile_data BLOB);")
    db.executemany("INSERT INTO metadata VALUES(?, ?)",
                   [("name", name), ("format", "png"), ("minzoom", "12"), ("maxzoom", "18")])
    # Zoom 16 tile of the demo origin (14.0909 N, 99.3046 E), row counted from the south.
    z, x, y = 16, 50846, 30178
    db.execute("INSERT INTO tiles VALUES(?, ?, ?, ?)", (z, x, (1 << z) - 1 - y, tiny_png()))
    db.commit()
    db.close()


def stand_in_labels(file, name):
    labels = [{"kind": "village", "rank": 0, "th": "บ้านภูพนาวัน", "en": "Ban Phu Phanawan",
               "at": [[14.0909, 99.3046]]}]
    file.write_text(json.dumps({"labels": labels}, ensure_ascii=False) + "\n")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out", type=Path)
    p.add_argument("--content", type=Path, required=True)
    p.add_argument("--assets", type=Path)
    p.add_argument("--map", type=Path)
    p.add_argument("--web", type=Path)
    a = p.parse_args()
    out = a.out
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    shutil.copytree(a.content, out / "content", symlinks=True)
    if a.assets:
        (out / "assets").symlink_to(a.assets.resolve())
    (out / "map").mkdir()
    # As tourguide-pack writes the map: the base tiles and the names beside them.
    for name, stand_in in [("province.mbtiles", stand_in_tiles),
                           ("province_labels.json", stand_in_labels)]:
        if a.map and (a.map / name).exists():
            shutil.copy(a.map / name, out / "map" / name)
        else:
            stand_in(out / "map" / name, name)
    if a.web:
        shutil.copytree(a.web, out / "web", symlinks=True)
    else:
        web = out / "web"
        web.mkdir()
        (web / "index.html").write_text("<!doctype html><title>Tour guide</title>"
                                        "<script src=\"app.0123abcd.js\"></script>\n" * 20)
        (web / "app.0123abcd.js").write_text("console.log('the app');\n" * 50)
        (web / "sw.js").write_text("self.addEventListener('fetch', () => {});\n")
    # As tourguide-pack writes it.
    summary = {
        "id": "phu-phanawan",
        "name": {"th": "ภูพนาวัน", "en": "Phu Phanawan"},
        "bounds": {"west": 99.28, "south": 14.076, "east": 99.324, "north": 14.106},
        "centre": {"latitude": 14.091, "longitude": 99.302},
        "pointLists": {"mainpoint": "content/location/mainpoint.txt",
                       "envipoint": "content/location/envipoint.txt"},
        "attribution": "Map data: test pack",
    }
    built = a.content.parent / "province.json"
    if built.exists():
        # The content of a pack tourguide-pack built: its own summary, so the server's reader
        # is tried on the tool's real output.
        shutil.copy(built, out / "province.json")
    else:
        (out / "province.json").write_text(json.dumps(summary, ensure_ascii=False, indent=2) + "\n")


if __name__ == "__main__":
    main()
