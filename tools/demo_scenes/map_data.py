"""The demo province's map data: roads by class, the canal and the reservoir, forest and
farmland, villages, the sites with their buildings and paths, every name in Thai and English.
Writes data/map/province.geojson, which the build turns into the offline tile pack."""
import json, math, os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")
LAT0 = 14.090878
M_LAT = 1 / 110574.0
M_LON = 1 / (111320.0 * math.cos(math.radians(LAT0)))

# The sites of the pins, with their Thai names (the English ones are the pins' own).
SITES = [
    ("น้ำตกห้วยทรายงาม", "Huai Sai Ngam Falls", 14.0962047576904, 99.3101196289062),
    ("จุดชมวิวเขาเมฆลม", "Khao Mek Lom Viewpoint", 14.0857915878296, 99.2988204956055),
    ("ถ้ำพระจันทร์", "Tham Phra Chan", 14.094799041748, 99.2889633178711),
    ("ภูกระดูกยักษ์", "Phu Kraduk Yak", 14.0989532470703, 99.3120083618164),
    ("ลานรอยเท้าโบราณ", "Lan Roi Thao Boran", 14.0836000442505, 99.3110961914062),
    ("พิพิธภัณฑ์บ้านหินลาด", "Ban Hin Lat Museum", 14.0925006866455, 99.2994995117188),
    ("วัดดอยคำแสง", "Wat Doi Kham Saeng", 14.0967998504639, 99.3010025024414),
    ("ศาลเจ้าแม่ริมน้ำ", "San Chao Mae Rim Nam", 14.0871000289917, 99.3066024780273),
    ("วัดถ้ำประทีป", "Wat Tham Prathip", 14.0880002975464, 99.2947998046875),
    ("ตลาดริมคลอง", "Talat Rim Khlong", 14.0935997962952, 99.3142013549805),
]
# The extent the pack covers at its lowest zooms (west, south, east, north).
BOUNDS = (99.2800, 14.0760, 99.3240, 14.1060)


def at(lat, lon, east_m=0.0, north_m=0.0):
    return [round(lon + east_m * M_LON, 7), round(lat + north_m * M_LAT, 7)]


def feature(kind, geometry_type, coordinates, th="", en="", **props):
    p = {"kind": kind, "name_th": th, "name_en": en}
    p.update(props)
    return {"type": "Feature", "properties": p,
            "geometry": {"type": geometry_type, "coordinates": coordinates}}


def wiggle(points, amplitude_m, seed):
    """A line through the points with gentle bends, the same every run."""
    out = []
    for i in range(len(points) - 1):
        (la0, lo0), (la1, lo1) = points[i], points[i + 1]
        for k in range(8):
            t = k / 8
            bend = amplitude_m * math.sin((i * 8 + k) * 0.9 + seed)
            out.append(at(la0 + (la1 - la0) * t, lo0 + (lo1 - lo0) * t, bend * 0.6, bend * 0.4))
    out.append(at(*points[-1]))
    return out


def ring(lat, lon, radius_m, sides=18, squash=1.0, seed=0.0):
    pts = []
    for i in range(sides):
        a = 2 * math.pi * i / sides
        r = radius_m * (1 + 0.18 * math.sin(3 * a + seed))
        pts.append(at(lat, lon, r * math.cos(a), r * squash * math.sin(a)))
    return [pts + [pts[0]]]


def box_at(lat, lon, w_m, h_m, east_m=0.0, north_m=0.0):
    pts = [at(lat, lon, east_m + dx, north_m + dy)
           for dx, dy in ((-w_m / 2, -h_m / 2), (w_m / 2, -h_m / 2), (w_m / 2, h_m / 2), (-w_m / 2, h_m / 2))]
    return [pts + [pts[0]]]


def build():
    f = []
    # Land cover first: forest on the hills to the west and north, farmland to the south-east.
    f.append(feature("forest", "Polygon", ring(14.0960, 99.2910, 1100, 24, 0.8, 0.3),
                     "ป่าเขาเมฆลม", "Khao Mek Lom Forest"))
    f.append(feature("forest", "Polygon", ring(14.1020, 99.3060, 700, 20, 0.5, 1.1)))
    f.append(feature("farmland", "Polygon", ring(14.0820, 99.3180, 650, 20, 0.7, 2.0),
                     "ทุ่งนาริมคลอง", "Rim Khlong Paddies"))
    f.append(feature("farmland", "Polygon", ring(14.0800, 99.2990, 520, 16, 0.6, 0.7)))
    # Villages: built-up land and their names.
    villages = [("บ้านหินลาด", "Ban Hin Lat", 14.0915, 99.3010),
                ("บ้านตลาดเก่า", "Ban Talat Kao", 14.0898, 99.3062),
                ("บ้านริมคลอง", "Ban Rim Khlong", 14.0950, 99.3165)]
    for i, (th, en, lat, lon) in enumerate(villages):
        f.append(feature("residential", "Polygon", ring(lat, lon, 230, 14, 0.8, i)))
        f.append(feature("village", "Point", at(lat, lon, 0, 120), th, en))
    # The canal running north-south east of the centre, and the falls' reservoir.
    f.append(feature("river", "LineString",
                     wiggle([(14.1060, 99.3150), (14.0960, 99.3152), (14.0880, 99.3130),
                             (14.0760, 99.3150)], 35, 0.5), "คลองทรายทอง", "Khlong Sai Thong"))
    f.append(feature("stream", "LineString",
                     wiggle([(14.1010, 99.3080), (14.0965, 99.3100), (14.0955, 99.3150)], 15, 1.3),
                     "ห้วยทรายงาม", "Huai Sai Ngam"))
    f.append(feature("water", "Polygon", ring(14.0975, 99.3088, 90, 16, 0.7, 0.2),
                     "อ่างห้วยทรายงาม", "Huai Sai Ngam Reservoir"))
    # Roads: the named streets of the map's label layer, then the lanes to the sites.
    roads = [
        ("primary", "ถนนน้ำตกทรายงาม", "Nam Tok Sai Ngam Road",
         [(14.0935, 99.2820), (14.0935, 99.2990), (14.0935, 99.3078), (14.0945, 99.3140), (14.0962, 99.3230)]),
        ("secondary", "ถนนริมคลอง", "Rim Khlong Road",
         [(14.1050, 99.3130), (14.0929, 99.3130), (14.0860, 99.3120), (14.0770, 99.3128)]),
        ("secondary", "ถนนเขาเมฆลม", "Khao Mek Lom Road",
         [(14.0870, 99.2830), (14.0870, 99.2950), (14.0870, 99.3000), (14.0872, 99.3120)]),
        ("tertiary", "ซอยวัดดอยคำแสง", "Soi Wat Doi Kham Saeng",
         [(14.0935, 99.3022), (14.0958, 99.3022), (14.0968, 99.3012)]),
        ("tertiary", "ถนนตลาดเก่า", "Talat Kao Road",
         [(14.0870, 99.3050), (14.0900, 99.3050), (14.0935, 99.3050)]),
        ("residential", "ซอยหินลาด", "Soi Hin Lat",
         [(14.0935, 99.2995), (14.0925, 99.2995), (14.0905, 99.2990), (14.0870, 99.2985)]),
        ("residential", "ซอยถ้ำพระจันทร์", "Soi Tham Phra Chan",
         [(14.0935, 99.2900), (14.0947, 99.2890)]),
        ("residential", "ซอยภูกระดูก", "Soi Phu Kraduk",
         [(14.0945, 99.3140), (14.0989, 99.3125)]),
        ("track", "", "", [(14.0872, 99.3110), (14.0836, 99.3111)]),
        ("track", "", "", [(14.0870, 99.2950), (14.0880, 99.2948)]),
    ]
    for i, (cls, th, en, pts) in enumerate(roads):
        line = wiggle(pts, 6 if cls in ("primary", "secondary") else 3, i) if cls != "track" else [at(*p) for p in pts]
        f.append(feature("road", "LineString", line, th, en, **{"class": cls}))
    # Each site: its buildings, a footpath from the nearest lane and its name.
    for i, (th, en, lat, lon) in enumerate(SITES):
        f.append(feature("building", "Polygon", box_at(lat, lon, 26, 16, 18, 14)))
        f.append(feature("building", "Polygon", box_at(lat, lon, 12, 12, -20, 22)))
        f.append(feature("path", "LineString",
                         [at(lat, lon, -60, -45), at(lat, lon, -25, -15), at(lat, lon), at(lat, lon, 30, 10)]))
        f.append(feature("site", "Point", at(lat, lon, 0, -28), th, en))
    doc = {"type": "FeatureCollection", "bounds": list(BOUNDS),
           "sites": [[s[2], s[3]] for s in SITES], "features": f}
    os.makedirs(os.path.join(ROOT, "map"), exist_ok=True)
    with open(os.path.join(ROOT, "map", "province.geojson"), "w", encoding="utf-8") as out:
        json.dump(doc, out, ensure_ascii=False, separators=(",", ":"))
        out.write("\n")


if __name__ == "__main__":
    build()
