"""Scene 2: the map, with the point lists and the pin figures it reads.

Besides data/scenes/map.json this writes the demo province's point lists
(data/location/mainpoint.txt and envipoint.txt) and the marker figures' timelines
(data/timelines/figure_*.json), so that pins, templates and figures always agree."""
import json, os
from common import *

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")

ORIGIN = ("14.090878", "99.304575")
# Pin number, name, latitude, longitude, radius in km. The first three are the built-in list's.
PINS = [
    ("OC_Pumpkin_Hat", "14.0911884307861", "99.3058776855469", "0.05"),
    ("OC_Corn_Hat", "14.0904655456543", "99.3074798583984", "0.015"),
    ("OC_Flower_Hat", "14.0903873443604", "99.3056869506836", "0.020"),
    ("Huai_Sai_Ngam_Falls", "14.0962047576904", "99.3101196289062", "0.05"),
    ("Khao_Mek_Lom_Viewpoint", "14.0857915878296", "99.2988204956055", "0.04"),
    ("Tham_Phra_Chan", "14.094799041748", "99.2889633178711", "0.03"),
    ("Phu_Kraduk_Yak", "14.0989532470703", "99.3120083618164", "0.05"),
    ("Lan_Roi_Thao_Boran", "14.0836000442505", "99.3110961914062", "0.035"),
    ("Ban_Hin_Lat_Museum", "14.0925006866455", "99.2994995117188", "0.025"),
    ("Wat_Doi_Kham_Saeng", "14.0967998504639", "99.3010025024414", "0.045"),
    ("San_Chao_Mae_Rim_Nam", "14.0871000289917", "99.3066024780273", "0.02"),
    ("Wat_Tham_Prathip", "14.0880002975464", "99.2947998046875", "0.03"),
    ("Talat_Rim_Khlong", "14.0935997962952", "99.3142013549805", "0.04"),
]
ENVI = [
    ("tree03", "14.090878", "99.304575"), ("tree01", "14.090175", "99.305028"),
    ("tree02", "14.090696", "99.305435"), ("tree01", "14.0902423858643", "99.3046188354492"),
    ("tree02", "14.0917644500732", "99.3054962158203"), ("tree03", "14.0909671783447", "99.306526184082"),
    ("tree01", "14.0909671783447", "99.3074035644531"), ("tree02", "14.0901336669922", "99.307746887207"),
    ("tree03", "14.0902061462402", "99.3067932128906"), ("tree01", "14.0907859802246", "99.3059539794922"),
    ("tree02", "14.0904598236084", "99.3064880371094"), ("tree03", "14.091402053833", "99.3068695068359"),
    ("tree01", "14.0907497406006", "99.3078231811523"), ("tree02", "14.0958003997803", "99.3098983764648"),
    ("tree03", "14.0861997604370", "99.2992019653320"), ("tree01", "14.0985002517700", "99.3115997314453"),
]
# Marker figures: name, colour of the figure, colour of its second pose.
FIGURES = [("pumpkin", (0.95, 0.55, 0.15), (0.85, 0.4, 0.1)),
           ("corn", (0.95, 0.85, 0.25), (0.7, 0.8, 0.2)),
           ("flower", (0.9, 0.45, 0.7), (0.75, 0.35, 0.85))]
# Each figure: an opening until 6 s, then two poses in turn until 390 s; the tracking loops
# the part from 6 s while the visitor stays inside a pin.
DURATION = 390


def write_data():
    os.makedirs(os.path.join(ROOT, "location"), exist_ok=True)
    with open(os.path.join(ROOT, "location", "mainpoint.txt"), "w", encoding="utf-8") as f:
        f.write(";".join(list(ORIGIN) + [x for pin in PINS for x in pin]))
    with open(os.path.join(ROOT, "location", "envipoint.txt"), "w", encoding="utf-8") as f:
        f.write(";".join(x for e in ENVI for x in e))
    os.makedirs(os.path.join(ROOT, "timelines"), exist_ok=True)
    for name, a, b in FIGURES:
        opening = sprite("figure_%s_open" % name, 256, 256, "sticker", colours=[list(a)])
        pose_a = sprite("figure_%s_a" % name, 256, 256, "sticker", colours=[list(a)])
        pose_b = sprite("figure_%s_b" % name, 256, 256, "sticker", colours=[list(b)])
        frames = [{"time": 0, "sprite": opening}]
        frames += [{"time": t / 2, "sprite": pose_a if t % 2 == 0 else pose_b}
                   for t in range(12, DURATION * 2)]
        doc = {"duration": DURATION, "wrapMode": "Hold",
               "tracks": [{"kind": "sprite", "target": "Figure", "frames": frames}]}
        with open(os.path.join(ROOT, "timelines", "figure_%s.json" % name), "w",
                  encoding="utf-8") as f:
            json.dump(doc, f, separators=(",", ":"))
            f.write("\n")


def template(name, figure, colour):
    return obj(name, [{"type": "TimelinePlayer", "asset": "figure_" + figure},
                      {"type": "MeshRenderer", "mesh": "ring", "color": list(colour) + [1]}],
               [obj("Figure", [img([1, 1, 1, 1], "figure_%s_open" % figure, ray=False)])])


def build():
    write_data()
    LM = "Map/LocationManager"
    manager = {"type": "LocationManager",
               "useLocationServices": True,
               "motionMode": "GPS",
               "demoLocation": "HuaiSaiNgamFalls",
               "avatar": "Map/Avatar",
               "banner": "MainCanvas/Banner",
               "bannerText": "MainCanvas/Banner/Text",
               "popupVGuide": "MainCanvas/PopupVGuide",
               "latlonText": "MainCanvas/ReadOut/LatLon",
               "distanceText": "MainCanvas/ReadOut/Distance",
               "dropFeatures": "Features",
               "panelConfirm": "MainCanvas/PanelConfirm"}
    world = [
        # The kit's pan and zoom: drags, the wheel and pinches move the camera on the visitor.
        obj("Map", [{"type": "MapView", "locationManager": LM}, {"type": "LanguageStreetName"},
                    {"type": "MapNavigation", "map": "Map", "camera": "Map/Avatar/MainCamera",
                     "attributionText": "MainCanvas/Attribution/Text", "zoom": 18}], [
            obj("LocationManager", [manager]),
            obj("Ground", [{"type": "MeshRenderer", "mesh": "quad", "color": [0.82, 0.88, 0.78, 1]}]),
            # The camera rides on the visitor's marker, which follows the GPS location.
            dict(obj("Avatar", [{"type": "MeshRenderer", "mesh": "sphere", "color": [0.2, 0.45, 0.9, 1]},
                                {"type": "LocationAvatar", "locationManager": LM}], [
                dict(obj("MainCamera", [{"type": "Camera", "fieldOfView": 60}], tag="MainCamera"),
                     position=[0, 400, -300], rotation=[50, 0, 0])]),
                 position=[0, 1, 0]),
        ]),
        obj("Features", [
            {"type": "LoadDataLocation",
             "pathMainpoint": "content:location/mainpoint.txt",
             "pathEnvipoint": "content:location/envipoint.txt",
             "pathMainpointTest": "http://127.0.0.1:8080/mainpoint.txt",
             "pathEnvipointTest": "http://127.0.0.1:8080/envipoint.txt",
             "isTestURL": False},
            {"type": "GODropFeatures", "map": "Map", "tagPin": "Pin",
             "pinPrefab": ["PinTemplates/" + ("Pumpkin", "Corn", "Flower")[i % 3]
                           for i in range(len(PINS))]}]),
        obj("PinTemplates", None, [template("Pumpkin", "pumpkin", FIGURES[0][1]),
                                   template("Corn", "corn", FIGURES[1][1]),
                                   template("Flower", "flower", FIGURES[2][1])], active=False),
    ]
    white = (1, 1, 1, 1)
    canvas = obj("MainCanvas", [{"type": "Canvas"},
                                {"type": "CanvasManager", "blockObj": "MainCanvas/BlockObj",
                                 "isMainMenu": True, "isMainScene": False}], [
        obj("ReadOut", [img([0, 0, 0, 0.45], ray=False)], [
            label("LatLon", "", box(0, 30, 1000, 60), 36, white),
            label("Distance", "", box(0, -30, 1000, 60), 36, white),
        ], rect=box(0, 860, 1080, 140)),
        obj("Banner", [img([0.85, 0.3, 0.2, 0.9], ray=False)],
            [label("Text", "", stretch(), 40, white)], rect=box(0, 720, 900, 100), active=False),
        button("ButtonBack", box(-320, -860, 380, 140), LM, "LocationManager", "OnBackToMain",
               color=(0.85, 0.85, 0.85, 1), children=[label("Label", "กลับ · Back", stretch(), 44)]),
        button("ButtonRefresh", box(320, -860, 380, 140), LM, "LocationManager", "OnRefresh",
               color=(0.85, 0.85, 0.85, 1),
               children=[label("Label", "เมนู · Menu", stretch(), 44)]),
        # Wide enough for its label on one line, beside the survey's status line and clear of
        # the guide popup above.
        button("ButtonCentre", box(300, -570, 440, 110), "Map", "MapNavigation", "OnButtonCentre",
               color=(0.85, 0.85, 0.85, 1),
               children=[label("Label", "ตำแหน่งฉัน · Centre on me", stretch(), 30)]),
        # Whose map this is stays readable at the bottom edge.
        obj("Attribution", [img([1, 1, 1, 0.7], ray=False)],
            [label("Text", "", stretch(), 22, (0.2, 0.2, 0.2, 1))], rect=box(0, -945, 1080, 30)),
        # The guide's button is bound by the map tap controller once it exists.
        obj("PopupVGuide", [img([1, 0.97, 0.9, 0.97])], [
            label("Title", "ไกด์เสมือน · Virtual guide", box(0, 120, 760, 90), 48),
            label("Body", "ฟังไกด์แนะนำจังหวัด · Hear the guide to the province",
                  box(0, 20, 760, 90), 34),
            obj("ButtonVGuide", [img([0.95, 0.75, 0.3, 1], "button"), {"type": "Button"}],
                [label("Label", "เริ่ม · Start", stretch(), 44)], rect=box(0, -110, 400, 120)),
        ], rect=box(0, -300, 860, 420), active=False),
        obj("PanelConfirm", [img([1, 1, 1, 0.97])], rect=box(0, 0, 900, 700), active=False),
        # The cover stands when the scene arrives; the canvas manager lifts it.
        obj("BlockObj", [img([0, 0, 0, 1])], rect=stretch()),
    ], rect=stretch(), tag="MainCanvas")
    # Map taps (GOCoordinatesRaycast): pin taps open the guide, every hit leaves a tap marker;
    # the ground gets a collider so that taps on it are hits, and the guide popup's button plays
    # the general guide.
    world += [obj("MapTap", [{"type": "GOCoordinatesRaycast", "projectorPrefab": "TapTemplates/TapMarker",
                              "dataLocation": "Features", "soundClick": "MapTap", "atomic": True},
                             {"type": "AudioSource", "clip": "click"}]),
              obj("TapTemplates", None, [obj("TapMarker", [
                  {"type": "MeshRenderer", "mesh": "ring", "color": [0.95, 0.3, 0.25, 1]}])],
                  active=False)]
    for o in world[0]["children"]:
        if o["name"] == "Ground":
            o["components"].append({"type": "BoxCollider", "size": [4000, 1, 4000],
                                    "center": [0, -0.5, 0]})
    for o in canvas["children"]:
        for c in (o.get("children") or []) if o["name"] == "PopupVGuide" else []:
            if c["name"] == "ButtonVGuide":
                c["components"][1]["onClick"] = {"target": "MapTap", "component": "GOCoordinatesRaycast",
                                                 "handler": "OnButtonVGuide"}
    # The survey's save panel: the captured position, three input fields, confirm and close;
    # the save button opens it. The collection server is LocationManager.serverBaseAddress.
    P = "MainCanvas/PanelConfirm/"
    def entry(name, y, hint):
        return obj(name, [img([0.93, 0.93, 0.93, 1]),
                          {"type": "InputField", "textComponent": P + name + "/Text",
                           "placeholder": P + name + "/Placeholder"}],
                   [label("Text", "", stretch(), 40), label("Placeholder", hint, stretch(), 40, (0.55, 0.55, 0.55, 1))],
                   rect=box(0, y, 760, 90))
    for o in canvas["children"]:
        if o["name"] == "PanelConfirm":
            o["children"] = [
                label("Title", "บันทึกตำแหน่ง · Save location", box(0, 280, 800, 80), 46),
                label("Position", "", box(0, 200, 800, 60), 36),
                # Why the record cannot be sent (no fix, no name, a radius that is no number).
                label("Message", "", box(0, -167, 800, 44), 30, (0.75, 0.1, 0.1, 1)),
                entry("FileID", 100, "รหัสไฟล์ · File ID"),
                entry("Name", 0, "ชื่อจุด · Name"),
                entry("Radius", -100, "รัศมี (กม.) · Radius (km)"),
                button("ButtonConfirm", box(-200, -250, 340, 120), LM, "LocationManager", "OnConfirmLocation",
                       children=[label("Label", "ส่ง · Send", stretch(), 44)]),
                button("ButtonClose", box(200, -250, 340, 120), LM, "LocationManager", "OnClosePanel",
                       color=(0.85, 0.85, 0.85, 1), children=[label("Label", "ปิด · Close", stretch(), 44)])]
    canvas["children"].insert(len(canvas["children"]) - 1, button(
        "ButtonSave", box(0, -700, 420, 120), LM, "LocationManager", "OnSvaeLocation",
        children=[label("Label", "บันทึก · Save", stretch(), 44)]))
    # What became of the last record confirmed: sent, or kept to be sent again.
    canvas["children"].insert(len(canvas["children"]) - 1,
                              label("SurveyStatus", "", box(-260, -570, 480, 80), 32))
    manager.update({"surveyMessage": P + "Message", "surveyStatus": "MainCanvas/SurveyStatus","fileID": P + "FileID", "namePrefab": P + "Name", "areaRadius": P + "Radius",
                    "saveButton": "MainCanvas/ButtonSave", "saveLocation": P + "Position",
                    "serverBaseAddress": "http://127.0.0.1:8080"})
    write("map.json", {"objects": world + [canvas]})
