#!/usr/bin/env python3
"""Renders the demo province's offline map pack from its GeoJSON with mapnik: the base map
without names as an MBTiles file, zooms 12 to 18 (the highest cover only the surroundings of
the sites), and the names in both languages as data (province_labels.json), which the app
draws in screen space at the screen's own pixel size.

usage: build_pack.py PROVINCE.geojson OUT_DIR"""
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



def map_xml(geojson):
    styles, names = STYLE_BASE, ["landuse", "water", "casing", "roads", "buildings"]
    background = ' background-color="#f4f1e8"'
    layers = "".join(
        '<Layer name="%s" srs="+proj=longlat +datum=WGS84 +no_defs"><StyleName>%s</StyleName>'
        '<Datasource><Parameter name="type">geojson</Parameter><Parameter name="file">%s</Parameter>'
        '</Datasource></Layer>' % (n, n, geojson) for n in names)
    return '<?xml version="1.0" encoding="utf-8"?><Map srs="%s"%s buffer-size="%d">%s%s</Map>' % (
        MERC, background, BUFFER, styles, layers)


# Names placed first win where two would overlap; a road offers a place every ANCHOR_M metres.
# The main road comes first: a village's name has places all over it to move to.
RANKS = {"primary": 0, "village": 1, "secondary": 2, "tertiary": 2, "site": 3, "residential": 3,
         "river": 4, "stream": 4, "water": 4}
ANCHOR_M = 150


def metres(a, b):
    lat = math.radians((a[1] + b[1]) / 2)
    return math.hypot((b[0] - a[0]) * 111320 * math.cos(lat), (b[1] - a[1]) * 110574)


def along(line, step):
    """Places every `step` metres along a line of [lon, lat] points, its middle first."""
    total = sum(metres(a, b) for a, b in zip(line, line[1:]))
    if total == 0:
        return [line[0]]
    wanted = sorted({total / 2} | {d for d in frange(step / 2, total, step)},
                    key=lambda d: abs(d - total / 2))
    out = []
    for d in wanted:
        left = d
        for a, b in zip(line, line[1:]):
            m = metres(a, b)
            if left <= m and m > 0:
                t = left / m
                out.append([a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t])
                break
            left -= m
    return out[:256]


def frange(start, stop, step):
    while start < stop:
        yield start
        start += step


def inside(point, ring):
    x, y, hit = point[0], point[1], False
    for (x0, y0), (x1, y1) in zip(ring, ring[1:] + ring[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def across(point, ring, step):
    """The point, then places every `step` metres over the area around it, nearest first."""
    lons, lats = [c[0] for c in ring], [c[1] for c in ring]
    dlat = step / 110574
    dlon = step / (111320 * math.cos(math.radians(point[1])))
    grid = [[lon, lat] for lat in frange(min(lats), max(lats), dlat)
            for lon in frange(min(lons), max(lons), dlon) if inside([lon, lat], ring)]
    grid.sort(key=lambda c: metres(c, point))
    return ([point] + grid)[:256]


def labels_of(doc):
    """The names of the map: kind, rank, both languages and where each may stand."""
    areas = [f["geometry"]["coordinates"][0] for f in doc["features"]
             if f["properties"].get("kind") == "residential" and f["geometry"]["type"] == "Polygon"]
    out = []
    for f in doc["features"]:
        p, g = f["properties"], f["geometry"]
        th, en = p.get("name_th", ""), p.get("name_en", "")
        kind = p.get("kind")
        if not th or not en:
            continue
        if kind == "village" and g["type"] == "Point":
            # A village's name may stand anywhere over its houses, so part of it in view names it.
            area = next((r for r in areas if inside(g["coordinates"], r)), None)
            places = across(g["coordinates"], area, 60) if area else [g["coordinates"]]
        elif kind == "site" and g["type"] == "Point":
            places = [g["coordinates"]]
        elif kind == "road" and p.get("class") in RANKS:
            places = along(g["coordinates"], ANCHOR_M)
        elif kind in ("river", "stream"):
            places = along(g["coordinates"], ANCHOR_M * 2)
        elif kind == "water" and g["type"] == "Polygon":
            ring = g["coordinates"][0]
            places = [[sum(c[0] for c in ring) / len(ring), sum(c[1] for c in ring) / len(ring)]]
        else:
            continue
        rank = RANKS[p.get("class") if kind == "road" else kind]
        out.append({"kind": "water" if kind in ("river", "stream") else kind, "rank": rank,
                    "th": th, "en": en,
                    "at": [[round(lat, 6), round(lon, 6)] for lon, lat in places]})
    return out


def open_pack(path):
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
    with open(geojson, encoding="utf-8") as f:
        doc = json.load(f)
    bounds, sites = doc["bounds"], doc["sites"]
    os.makedirs(out_dir, exist_ok=True)
    started = time.time()
    path = os.path.join(out_dir, "province.mbtiles")
    db = open_pack(path + ".part")
    m = mapnik.Map(TILE * META, TILE * META)
    mapnik.load_map_from_string(m, map_xml(geojson))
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
    meta = {"name": "Phu Phanawan map", "format": "png", "type": "baselayer", "version": "1",
            "description": "The demo province's offline map",
            "bounds": "%.6f,%.6f,%.6f,%.6f" % (west, south, east, north),
            "center": "%.6f,%.6f,16" % ((west + east) / 2, (south + north) / 2),
            "minzoom": str(MIN_ZOOM), "maxzoom": str(MAX_ZOOM), "attribution": ATTRIBUTION}
    db.executemany("INSERT INTO metadata VALUES (?, ?)", meta.items())
    db.commit()
    db.close()
    os.replace(path + ".part", path)
    print("map pack: %s: %d tiles, %d KB" % (os.path.basename(path), count, os.path.getsize(path) // 1024))
    labels = os.path.join(out_dir, "province_labels.json")
    with open(labels + ".part", "w", encoding="utf-8") as f:
        json.dump({"labels": labels_of(doc)}, f, ensure_ascii=False, separators=(",", ":"))
    os.replace(labels + ".part", labels)
    for old in ("province_labels_th.mbtiles", "province_labels_en.mbtiles"):
        if os.path.exists(os.path.join(out_dir, old)):
            os.remove(os.path.join(out_dir, old))
    print("map pack: drawn in %.1f s" % (time.time() - started))


if __name__ == "__main__":
    main()
