#!/usr/bin/env python3
"""Renders the demo province's offline map pack from its GeoJSON with mapnik: a base layer
without names and one label layer per language (Thai, English), each an MBTiles file, zooms
12 to 18. The highest zooms cover only the surroundings of the sites.

usage: build_pack.py PROVINCE.geojson OUT_DIR [FONT_DIR]"""
import json, math, os, sqlite3, sys, time

import mapnik

TILE = 256
META = 8  # tiles a side rendered at once, then cut
BUFFER = 128  # pixels drawn beyond a metatile so labels and lines meet across its edge
MIN_ZOOM, MAX_ZOOM = 12, 18
# Beyond this zoom only tiles within this many metres of a site are drawn.
NEAR_SITES_FROM, NEAR_SITES_M = 17, 450
ATTRIBUTION = "Map data: Phu Phanawan province (demo), drawn by the tour guide"
MERC = "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +nadgrids=@null +no_defs"
R = 6378137.0


def tile_of(lon, lat, z):
    n = 2 ** z
    x = int((lon + 180) / 360 * n)
    y = int((1 - math.asinh(math.tan(math.radians(lat))) / math.pi) / 2 * n)
    return x, y


def tile_bounds(x, y, z):
    """Mercator metres (minx, miny, maxx, maxy) of a tile."""
    size = 2 * math.pi * R / 2 ** z
    minx = -math.pi * R + x * size
    maxy = math.pi * R - y * size
    return minx, maxy - size, minx + size, maxy


def tile_centre(x, y, z):
    n = 2 ** z
    lon = (x + 0.5) / n * 360 - 180
    lat = math.degrees(math.atan(math.sinh(math.pi * (1 - 2 * (y + 0.5) / n))))
    return lon, lat


def wanted_tiles(bounds, sites, z):
    west, south, east, north = bounds
    x0, y0 = tile_of(west, north, z)
    x1, y1 = tile_of(east, south, z)
    for x in range(x0, x1 + 1):
        for y in range(y0, y1 + 1):
            if z >= NEAR_SITES_FROM:
                lon, lat = tile_centre(x, y, z)
                half = 2 * math.pi * R / 2 ** z * math.cos(math.radians(lat)) / 2
                near = any(math.hypot((lon - s[1]) * 111320 * math.cos(math.radians(lat)),
                                      (lat - s[0]) * 110574) < NEAR_SITES_M + half * 1.42
                           for s in sites)
                if not near:
                    continue
            yield x, y


STYLE_BASE = """
<Style name="landuse">
  <Rule><Filter>[kind] = 'forest'</Filter><PolygonSymbolizer fill="#b9d8a6"/></Rule>
  <Rule><Filter>[kind] = 'farmland'</Filter><PolygonSymbolizer fill="#eef0c4"/></Rule>
  <Rule><Filter>[kind] = 'residential'</Filter><PolygonSymbolizer fill="#e4dcd6"/></Rule>
  <Rule><Filter>[kind] = 'water'</Filter><PolygonSymbolizer fill="#9ec9ea"/></Rule>
</Style>
<Style name="water">
  <Rule><Filter>[kind] = 'river'</Filter><LineSymbolizer stroke="#9ec9ea" stroke-width="9" stroke-linecap="round"/></Rule>
  <Rule><Filter>[kind] = 'stream'</Filter><LineSymbolizer stroke="#9ec9ea" stroke-width="3.5" stroke-linecap="round"/></Rule>
</Style>
<Style name="casing">
  <Rule><Filter>[kind] = 'road' and [class] = 'primary'</Filter><LineSymbolizer stroke="#b07a30" stroke-width="12" stroke-linecap="round" stroke-linejoin="round"/></Rule>
  <Rule><Filter>[kind] = 'road' and ([class] = 'secondary' or [class] = 'tertiary')</Filter><LineSymbolizer stroke="#a09070" stroke-width="9" stroke-linecap="round" stroke-linejoin="round"/></Rule>
  <Rule><Filter>[kind] = 'road' and [class] = 'residential'</Filter><LineSymbolizer stroke="#b8b0a8" stroke-width="7" stroke-linecap="round" stroke-linejoin="round"/></Rule>
</Style>
<Style name="roads">
  <Rule><Filter>[kind] = 'road' and [class] = 'primary'</Filter><LineSymbolizer stroke="#f6c667" stroke-width="9" stroke-linecap="round" stroke-linejoin="round"/></Rule>
  <Rule><Filter>[kind] = 'road' and ([class] = 'secondary' or [class] = 'tertiary')</Filter><LineSymbolizer stroke="#fdf4c8" stroke-width="6.5" stroke-linecap="round" stroke-linejoin="round"/></Rule>
  <Rule><Filter>[kind] = 'road' and [class] = 'residential'</Filter><LineSymbolizer stroke="#ffffff" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/></Rule>
  <Rule><Filter>[kind] = 'road' and [class] = 'track'</Filter><LineSymbolizer stroke="#9c7c50" stroke-width="2" stroke-dasharray="6,3"/></Rule>
  <Rule><Filter>[kind] = 'path'</Filter><MaxScaleDenominator>30000</MaxScaleDenominator><LineSymbolizer stroke="#d0503c" stroke-width="1.6" stroke-dasharray="4,3"/></Rule>
</Style>
<Style name="buildings">
  <Rule><Filter>[kind] = 'building'</Filter><MaxScaleDenominator>30000</MaxScaleDenominator><PolygonSymbolizer fill="#c9b8a8"/><LineSymbolizer stroke="#a8968a" stroke-width="0.8"/></Rule>
</Style>
"""

STYLE_LABELS = """
<Style name="labels">
  <Rule><Filter>[kind] = 'road' and [{name}] != ''</Filter><MaxScaleDenominator>60000</MaxScaleDenominator>
    <TextSymbolizer face-name="{font}" size="12" fill="#3a3020" halo-fill="#ffffffd0" halo-radius="1.6" placement="line" spacing="320" max-char-angle-delta="30">[{name}]</TextSymbolizer></Rule>
  <Rule><Filter>([kind] = 'river' or [kind] = 'stream') and [{name}] != ''</Filter><MaxScaleDenominator>60000</MaxScaleDenominator>
    <TextSymbolizer face-name="{font}" size="12" fill="#2a5f90" halo-fill="#ffffffb0" halo-radius="1.4" placement="line" spacing="400" dy="8">[{name}]</TextSymbolizer></Rule>
  <Rule><Filter>([kind] = 'water' or [kind] = 'forest' or [kind] = 'farmland') and [{name}] != ''</Filter><MaxScaleDenominator>60000</MaxScaleDenominator>
    <TextSymbolizer face-name="{font}" size="12" fill="#40603a" halo-fill="#ffffffa0" halo-radius="1.4" placement="interior">[{name}]</TextSymbolizer></Rule>
  <Rule><Filter>[kind] = 'village'</Filter>
    <TextSymbolizer face-name="{bold}" size="15" fill="#302828" halo-fill="#ffffffd0" halo-radius="2">[{name}]</TextSymbolizer></Rule>
  <Rule><Filter>[kind] = 'site'</Filter><MaxScaleDenominator>60000</MaxScaleDenominator>
    <TextSymbolizer face-name="{bold}" size="13" fill="#8a2a18" halo-fill="#ffffffe0" halo-radius="2" wrap-width="110">[{name}]</TextSymbolizer></Rule>
</Style>
"""


def map_xml(geojson, layer, font, bold):
    if layer == "base":
        styles, names = STYLE_BASE, ["landuse", "water", "casing", "roads", "buildings"]
        background = ' background-color="#f4f1e8"'
    else:
        styles = STYLE_LABELS.format(name="name_" + layer, font=font, bold=bold)
        names, background = ["labels"], ""
    layers = "".join(
        '<Layer name="%s" srs="+proj=longlat +datum=WGS84 +no_defs"><StyleName>%s</StyleName>'
        '<Datasource><Parameter name="type">geojson</Parameter><Parameter name="file">%s</Parameter>'
        '</Datasource></Layer>' % (n, n, geojson) for n in names)
    return '<?xml version="1.0" encoding="utf-8"?><Map srs="%s"%s buffer-size="%d">%s%s</Map>' % (
        MERC, background, BUFFER, styles, layers)


def open_pack(path, layer):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.executescript("""
        CREATE TABLE metadata (name TEXT, value TEXT);
        CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);
        CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);""")
    return db


def main():
    geojson, out_dir = os.path.abspath(sys.argv[1]), sys.argv[2]
    font_dir = sys.argv[3] if len(sys.argv) > 3 else "/usr/share/fonts/truetype/tlwg"
    mapnik.register_fonts(font_dir)
    faces = set(mapnik.FontEngine.face_names())
    font = next((f for f in ("Loma Regular", "Laksaman Regular") if f in faces), None)
    bold = next((f for f in ("Loma Bold", "Laksaman Bold") if f in faces), font)
    if font is None:
        sys.exit("build_pack: no Thai font (Loma or Laksaman of fonts-thai-tlwg) in " + font_dir)
    with open(geojson, encoding="utf-8") as f:
        doc = json.load(f)
    bounds, sites = doc["bounds"], doc["sites"]
    os.makedirs(out_dir, exist_ok=True)
    started = time.time()
    for layer in ("base", "th", "en"):
        name = "province" if layer == "base" else "province_labels_" + layer
        path = os.path.join(out_dir, name + ".mbtiles")
        db = open_pack(path + ".part", layer)
        m = mapnik.Map(TILE * META, TILE * META)
        mapnik.load_map_from_string(m, map_xml(geojson, layer, font, bold))
        count = 0
        for z in range(MIN_ZOOM, MAX_ZOOM + 1):
            wanted = set(wanted_tiles(bounds, sites, z))
            metas = sorted({(x // META, y // META) for x, y in wanted})
            for mx, my in metas:
                x0, y0 = mx * META, my * META
                a = tile_bounds(x0, y0 + META - 1, z)
                b = tile_bounds(x0 + META - 1, y0, z)
                m.zoom_to_box(mapnik.Box2d(a[0], a[1], b[2], b[3]))
                image = mapnik.Image(TILE * META, TILE * META)
                mapnik.render(m, image)
                for dx in range(META):
                    for dy in range(META):
                        if (x0 + dx, y0 + dy) not in wanted:
                            continue
                        png = image.view(dx * TILE, dy * TILE, TILE, TILE).tostring("png8:z=9")
                        row = 2 ** z - 1 - (y0 + dy)
                        db.execute("INSERT INTO tiles VALUES (?, ?, ?, ?)", (z, x0 + dx, row, png))
                        count += 1
        west, south, east, north = bounds
        meta = {"name": "Phu Phanawan " + {"base": "map", "th": "labels (Thai)", "en": "labels (English)"}[layer],
                "format": "png", "type": "baselayer" if layer == "base" else "overlay",
                "version": "1", "description": "The demo province's offline map",
                "bounds": "%.6f,%.6f,%.6f,%.6f" % (west, south, east, north),
                "center": "%.6f,%.6f,16" % ((west + east) / 2, (south + north) / 2),
                "minzoom": str(MIN_ZOOM), "maxzoom": str(MAX_ZOOM), "attribution": ATTRIBUTION}
        db.executemany("INSERT INTO metadata VALUES (?, ?)", meta.items())
        db.commit()
        db.close()
        os.replace(path + ".part", path)
        print("map pack: %s: %d tiles, %d KB" % (os.path.basename(path), count, os.path.getsize(path) // 1024))
    print("map pack: drawn in %.1f s" % (time.time() - started))


if __name__ == "__main__":
    main()
