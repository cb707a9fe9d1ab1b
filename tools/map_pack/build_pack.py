#!/usr/bin/env python3
"""Renders a province's offline map pack with mapnik: the base map without names as an MBTiles
file, zooms 12 to 18 (the highest cover only the surroundings of the sites), and the names in
both languages as data (province_labels.json), which the app draws in screen space at the
screen's own pixel size.

The map data is an OpenStreetMap extract (.osm, .osm.pbf, .osm.bz2, .osm.gz; read through
osmium export, of osmium-tool) or GeoJSON: features with OpenStreetMap tags as properties, or
with the properties kind, class, name_th and name_en. Names are taken per language from name:th
and name:en, falling back to name.

usage: build_pack.py SOURCE OUT_DIR [--area W,S,E,N] [--site LAT,LON ...] [--name NAME]
                     [--attribution TEXT]
Without --area and --site, a GeoJSON's own "bounds" and "sites" serve."""
import argparse, json, math, os, shutil, sqlite3, subprocess, sys, tempfile, time

import mapnik

TILE = 256
META = 8  # tiles a side rendered at once, then cut
BUFFER = 128  # pixels drawn beyond a metatile so labels and lines meet across its edge
MIN_ZOOM, MAX_ZOOM = 12, 18
# Beyond this zoom only tiles within this many metres of a site are drawn.
NEAR_SITES_FROM, NEAR_SITES_M = 17, 450
# Features are kept when they reach this far (a share of the area's size) beyond the map area.
MARGIN = 0.1
MERC = "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +nadgrids=@null +no_defs"
R = 6378137.0

# [SECTION] From map data to the features the styles draw

# Which ways osmium makes lines and which closed ways and multipolygons areas.
OSMIUM_CONFIG = {
    "attributes": {},
    "linear_tags": ["highway", "waterway!=riverbank,dock", "railway"],
    "area_tags": ["building", "landuse", "natural", "leisure", "water", "waterway=riverbank,dock",
                  "area=yes"],
}

ROAD_CLASSES = {
    "motorway": "motorway", "motorway_link": "motorway", "trunk": "trunk", "trunk_link": "trunk",
    "primary": "primary", "primary_link": "primary", "secondary": "secondary",
    "secondary_link": "secondary", "tertiary": "tertiary", "tertiary_link": "tertiary",
    "residential": "residential", "unclassified": "residential", "living_street": "residential",
    "road": "residential", "service": "service", "track": "track",
}
PATHS = {"path", "footway", "cycleway", "bridleway", "steps", "pedestrian"}
# Roads are drawn minor first, so that a major road crosses over a minor one.
ROAD_RANK = {"path": 0, "track": 1, "service": 2, "residential": 3, "tertiary": 4, "secondary": 5,
             "primary": 6, "trunk": 7, "motorway": 8, "rail": 9}
LANDUSE = {
    ("landuse", "forest"): "forest", ("natural", "wood"): "forest",
    ("landuse", "farmland"): "farmland", ("landuse", "meadow"): "farmland",
    ("landuse", "orchard"): "farmland", ("landuse", "farmyard"): "farmland",
    ("landuse", "plant_nursery"): "farmland", ("landuse", "vineyard"): "farmland",
    ("landuse", "residential"): "residential",
    ("landuse", "commercial"): "urban", ("landuse", "retail"): "urban",
    ("landuse", "industrial"): "urban",
    ("leisure", "park"): "park", ("landuse", "grass"): "park",
    ("landuse", "recreation_ground"): "park", ("landuse", "village_green"): "park",
    ("natural", "grassland"): "scrub", ("natural", "scrub"): "scrub", ("natural", "heath"): "scrub",
    ("natural", "water"): "water", ("landuse", "reservoir"): "water",
    ("landuse", "basin"): "water", ("waterway", "riverbank"): "water", ("waterway", "dock"): "water",
}
# Areas are drawn in this order: water over land, small over large.
AREA_ORDER = ["farmland", "scrub", "park", "residential", "urban", "forest", "water"]
PLACES = {"city", "town", "village", "suburb", "hamlet", "neighbourhood", "isolated_dwelling"}
SITE_TAGS = {("tourism", "attraction"), ("tourism", "viewpoint"), ("tourism", "museum"),
             ("amenity", "place_of_worship"), ("waterway", "waterfall"),
             ("natural", "cave_entrance"), ("natural", "peak")}


def names_of(props):
    """Thai and English names, each falling back to name."""
    name = props.get("name") or ""
    th = props.get("name_th") or props.get("name:th") or name
    en = props.get("name_en") or props.get("name:en") or name
    return th, en


def classify(props, geometry):
    """(group, kind, class) of a feature, or None when the map does not draw it."""
    kind = props.get("kind")
    if kind:  # the pack's own GeoJSON: kind and class given
        cls = props.get("class") or ""
        if kind in ("road", "path"):
            return "roads", kind, cls or kind
        if kind in ("river", "stream"):
            return "waterways", kind, ""
        if kind == "building":
            return "buildings", kind, ""
        if kind in ("village", "site"):
            return "places", kind, cls or kind
        return "areas", kind, ""
    line = geometry in ("LineString", "MultiLineString")
    area = geometry in ("Polygon", "MultiPolygon")
    point = geometry == "Point"
    highway, waterway = props.get("highway"), props.get("waterway")
    if line and highway in ROAD_CLASSES:
        return "roads", "road", ROAD_CLASSES[highway]
    if line and highway in PATHS:
        return "roads", "path", "path"
    if line and props.get("railway") in ("rail", "narrow_gauge", "light_rail"):
        return "roads", "rail", "rail"
    if line and waterway in ("river", "canal"):
        return "waterways", "river", ""
    if line and waterway in ("stream", "ditch", "drain"):
        return "waterways", "stream", ""
    if area and props.get("building", "no") != "no":
        return "buildings", "building", ""
    if area:
        for key in ("natural", "landuse", "leisure", "waterway"):
            kind = LANDUSE.get((key, props.get(key)))
            if kind:
                return "areas", kind, ""
        if props.get("water"):
            return "areas", "water", ""
    if point and props.get("place") in PLACES:
        return "places", "village", props["place"]
    if point and any((k, props.get(k)) in SITE_TAGS for k in ("tourism", "amenity", "waterway", "natural")) \
            or point and props.get("historic"):
        return "places", "site", "site"
    return None


def coordinates(geometry):
    """Every position of a geometry."""
    def walk(c):
        if c and isinstance(c[0], (int, float)):
            yield c
        else:
            for part in c:
                yield from walk(part)
    return walk(geometry.get("coordinates") or [])


def overlaps(geometry, box):
    west, south, east, north = box
    xs, ys = [], []
    for p in coordinates(geometry):
        xs.append(p[0])
        ys.append(p[1])
    return xs and min(xs) <= east and max(xs) >= west and min(ys) <= north and max(ys) >= south


def ring_area(geometry):
    """Rough size in square degrees, to draw small areas over large ones."""
    ring = geometry["coordinates"][0] if geometry["type"] == "Polygon" else geometry["coordinates"][0][0]
    return abs(sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(ring, ring[1:]))) / 2


def osm_features(source, work):
    """The features of an OpenStreetMap file, read through osmium export."""
    if not shutil.which("osmium"):
        sys.exit("build_pack: %s is OpenStreetMap data; reading it needs osmium (install osmium-tool)" % source)
    config = os.path.join(work, "osmium.json")
    with open(config, "w") as f:
        json.dump(OSMIUM_CONFIG, f)
    out = os.path.join(work, "export.geojsonseq")
    done = subprocess.run(["osmium", "export", "--no-progress", "-c", config, "-f", "geojsonseq",
                           "-O", "-o", out, source], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("build_pack: %s: osmium could not read it: %s" % (source, done.stderr.strip()))
    with open(out, encoding="utf-8") as f:
        for line in f:
            line = line.strip("\x1e \n")
            if line:
                yield json.loads(line)


def geojson_features(doc):
    if doc.get("type") == "FeatureCollection":
        yield from doc.get("features", [])
    elif doc.get("type") == "Feature":
        yield doc


def normalise(features, box, work):
    """Writes one GeoJSON file per group of what the styles draw; returns their paths."""
    margin_x, margin_y = (box[2] - box[0]) * MARGIN, (box[3] - box[1]) * MARGIN
    wide = (box[0] - margin_x, box[1] - margin_y, box[2] + margin_x, box[3] + margin_y)
    groups = {g: [] for g in ("areas", "waterways", "roads", "buildings", "places")}
    for feature in features:
        geometry = feature.get("geometry") or {}
        props = feature.get("properties") or {}
        found = classify(props, geometry.get("type"))
        if not found or not overlaps(geometry, wide):
            continue
        group, kind, cls = found
        # osmium writes every area as a MultiPolygon; one of a single part is a Polygon.
        if geometry.get("type") == "MultiPolygon" and len(geometry.get("coordinates") or []) == 1:
            geometry = {"type": "Polygon", "coordinates": geometry["coordinates"][0]}
        th, en = names_of(props)
        groups[group].append({"type": "Feature", "geometry": geometry,
                              "properties": {"kind": kind, "class": cls, "name_th": th, "name_en": en}})
    groups["areas"].sort(key=lambda f: (AREA_ORDER.index(f["properties"]["kind"])
                                        if f["properties"]["kind"] in AREA_ORDER else 0,
                                        -ring_area(f["geometry"])))
    groups["roads"].sort(key=lambda f: ROAD_RANK.get(f["properties"]["class"], 3))
    # What the names are taken from: the named features, and the areas a village's name may
    # stand over.
    named = [f for g in ("areas", "waterways", "roads", "places") for f in groups[g]]
    paths = {}
    for group, features in groups.items():
        # An empty layer has no extent, which mapnik cannot project.
        if not features:
            continue
        paths[group] = os.path.join(work, group + ".geojson")
        with open(paths[group], "w", encoding="utf-8") as f:
            json.dump({"type": "FeatureCollection", "features": features}, f, ensure_ascii=False)
    return paths, named, {g: len(v) for g, v in groups.items()}


# [SECTION] Styles

# Widths at zoom 15 and above, and below (0: not drawn there).
ROADS = [  # class, fill, casing, width, width below zoom 15, dashes
    ("motorway", "#e892a2", "#c24e6b", 10, 5, None),
    ("trunk", "#f9b29c", "#c84e2f", 10, 5, None),
    ("primary", "#f6c667", "#b07a30", 9, 4.5, None),
    ("secondary", "#f7e8a0", "#a09070", 7, 3.5, None),
    ("tertiary", "#fdf4c8", "#a09070", 6.5, 3, None),
    ("residential", "#ffffff", "#b8b0a8", 5, 2, None),
    ("service", "#ffffff", "#c0b8b0", 3, 0, None),
    ("track", "#9c7c50", None, 2, 1, "6,3"),
    ("path", "#d0503c", None, 1.6, 0, "4,3"),
]
Z15 = 30000  # scale denominators: below this, zoom 15 and above
Z14 = 60000  # below this, zoom 14 and above
AREAS = {"forest": "#b9d8a6", "farmland": "#eef0c4", "residential": "#e4dcd6", "urban": "#e6dce4",
         "park": "#cde8b8", "scrub": "#d7e6b8", "water": "#9ec9ea"}


def line_rules(cls, colour, width, narrow, dashes=None, casing=0):
    """A road's line at zoom 15 and above and, narrower, below."""
    out = []
    for w, scale in ((width + casing, "<MaxScaleDenominator>%d</MaxScaleDenominator>" % Z15),
                     (narrow and narrow + casing / 2, "<MinScaleDenominator>%d</MinScaleDenominator>" % Z15)):
        if not w:
            continue
        dash = ' stroke-dasharray="%s"' % dashes if dashes else ""
        out.append("<Rule><Filter>[class] = '%s'</Filter>%s<LineSymbolizer stroke=\"%s\" stroke-width=\"%s\" "
                   "stroke-linecap=\"round\" stroke-linejoin=\"round\"%s/></Rule>"
                   % (cls, scale, colour, w, dash))
    return "".join(out)


def style_base():
    areas = "".join("<Rule><Filter>[kind] = '%s'</Filter><PolygonSymbolizer fill=\"%s\"/></Rule>" % kv
                    for kv in AREAS.items())
    casing = "".join(line_rules(c, cas, w, n, casing=3) for c, _, cas, w, n, _ in ROADS if cas)
    roads = "".join(line_rules(c, fill, w, n, d) for c, fill, _, w, n, d in ROADS)
    rail = ("<Rule><Filter>[class] = 'rail'</Filter><LineSymbolizer stroke=\"#707070\" stroke-width=\"3\"/>"
            "<LineSymbolizer stroke=\"#ffffff\" stroke-width=\"1.5\" stroke-dasharray=\"8,8\"/></Rule>")
    return """
<Style name="areas">%s</Style>
<Style name="waterways">
  <Rule><Filter>[kind] = 'river'</Filter><MaxScaleDenominator>%d</MaxScaleDenominator><LineSymbolizer stroke="#9ec9ea" stroke-width="9" stroke-linecap="round"/></Rule>
  <Rule><Filter>[kind] = 'river'</Filter><MinScaleDenominator>%d</MinScaleDenominator><LineSymbolizer stroke="#9ec9ea" stroke-width="4" stroke-linecap="round"/></Rule>
  <Rule><Filter>[kind] = 'stream'</Filter><LineSymbolizer stroke="#9ec9ea" stroke-width="3.5" stroke-linecap="round"/></Rule>
</Style>
<Style name="casing">%s</Style>
<Style name="roads">%s%s</Style>
<Style name="buildings">
  <Rule><MaxScaleDenominator>%d</MaxScaleDenominator><PolygonSymbolizer fill="#c9b8a8"/><LineSymbolizer stroke="#a8968a" stroke-width="0.8"/></Rule>
</Style>
""" % (areas, Z15, Z15, casing, roads, rail, Z15)


def map_xml(files):
    names = [("areas", "areas"), ("waterways", "waterways"), ("roads", "casing"),
             ("roads", "roads"), ("buildings", "buildings")]
    layers = "".join(
        '<Layer name="%s" srs="+proj=longlat +datum=WGS84 +no_defs"><StyleName>%s</StyleName>'
        '<Datasource><Parameter name="type">geojson</Parameter><Parameter name="file">%s</Parameter>'
        '</Datasource></Layer>' % (style, style, files[group]) for group, style in names
        if group in files)
    return '<?xml version="1.0" encoding="utf-8"?><Map srs="%s" background-color="#f4f1e8" buffer-size="%d">%s%s</Map>' % (
        MERC, BUFFER, style_base(), layers)


# [SECTION] Tiles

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


# [SECTION] Names

# Names placed first win where two would overlap; a road offers a place every ANCHOR_M metres.
# The main road comes first: a village's name has places all over it to move to.
RANKS = {"motorway": 0, "trunk": 0, "primary": 0, "village": 1, "secondary": 2, "tertiary": 2,
         "site": 3, "residential": 3, "river": 4, "stream": 4, "water": 4}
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


def labels_of(features):
    """The names of the map (normalised features): kind, rank, both languages and where each may
    stand."""
    areas = [f["geometry"]["coordinates"][0] for f in features
             if f["properties"].get("kind") == "residential" and f["geometry"]["type"] == "Polygon"]
    out = []
    for f in features:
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


# [SECTION] The pack

def open_pack(path):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.executescript("""
        CREATE TABLE metadata (name TEXT, value TEXT);
        CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);
        CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);""")
    return db


def numbers(text, count, what):
    try:
        values = [float(v) for v in text.split(",")]
    except ValueError:
        values = []
    if len(values) != count:
        sys.exit("build_pack: %s: expected %d numbers separated by commas, got %r" % (what, count, text))
    return values


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("source")
    ap.add_argument("out_dir")
    ap.add_argument("--area", help="west,south,east,north in degrees")
    ap.add_argument("--site", action="append", default=[], help="lat,lon of a site (repeated)")
    ap.add_argument("--name", default="Province")
    ap.add_argument("--attribution", default="")
    args = ap.parse_args()

    source = os.path.abspath(args.source)
    started = time.time()
    with tempfile.TemporaryDirectory(prefix="tg-map-") as work:
        doc = {}
        if source.endswith((".geojson", ".json")):
            try:
                with open(source, encoding="utf-8") as f:
                    doc = json.load(f)
            except (OSError, ValueError) as e:
                sys.exit("build_pack: %s: not readable GeoJSON: %s" % (source, e))
            features = geojson_features(doc)
        else:
            features = osm_features(source, work)
        bounds = numbers(args.area, 4, "--area") if args.area else doc.get("bounds")
        if not bounds:
            sys.exit("build_pack: no map area: give --area west,south,east,north")
        sites = [numbers(s, 2, "--site") for s in args.site] or doc.get("sites", [])
        files, named, counts = normalise(features, bounds, work)
        print("map pack: %s: %s" % (os.path.basename(source), ", ".join(
            "%d %s" % (counts[g], g) for g in ("areas", "waterways", "roads", "buildings", "places"))))
        os.makedirs(args.out_dir, exist_ok=True)
        path = os.path.join(args.out_dir, "province.mbtiles")
        db = open_pack(path + ".part")
        m = mapnik.Map(TILE * META, TILE * META)
        mapnik.load_map_from_string(m, map_xml(files))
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
        meta = {"name": "%s map" % args.name, "format": "png", "type": "baselayer", "version": "1",
                "description": "%s's offline map" % args.name,
                "bounds": "%.6f,%.6f,%.6f,%.6f" % (west, south, east, north),
                "center": "%.6f,%.6f,16" % ((west + east) / 2, (south + north) / 2),
                "minzoom": str(MIN_ZOOM), "maxzoom": str(MAX_ZOOM), "attribution": args.attribution}
        db.executemany("INSERT INTO metadata VALUES (?, ?)", meta.items())
        db.commit()
        db.close()
        os.replace(path + ".part", path)
        print("map pack: %s: %d tiles, %d KB" % (os.path.basename(path), count, os.path.getsize(path) // 1024))
    labels = os.path.join(args.out_dir, "province_labels.json")
    with open(labels + ".part", "w", encoding="utf-8") as f:
        json.dump({"labels": labels_of(named)}, f, ensure_ascii=False, separators=(",", ":"))
    os.replace(labels + ".part", labels)
    for old in ("province_labels_th.mbtiles", "province_labels_en.mbtiles"):
        if os.path.exists(os.path.join(args.out_dir, old)):
            os.remove(os.path.join(args.out_dir, old))
    print("map pack: drawn in %.1f s" % (time.time() - started))


if __name__ == "__main__":
    main()
