"""Scene 4: the 360 viewer. The panorama named by "NameImage" fills the skybox; the visitor looks
around by dragging, by turning the phone, or in a cardboard headset with gaze buttons."""
from common import *

DSM = "DemoSceneManager"

# The panoramas of the demo province, each with the turn that puts its landmark where the
# visitor should first look. Drawing hints: sky and ground colours, the horizon (fraction of the
# image height from the top), and one landmark at a heading (degrees east of the image centre).
PANORAMAS = [
    ("pano_huai_sai_ngam", 0, dict(sky=[0.55, 0.75, 0.95], ground=[0.25, 0.5, 0.25],
                                   landmark="waterfall", landmarkColor=[0.85, 0.92, 1.0])),
    ("pano_khao_mek_lom", 90, dict(sky=[0.7, 0.8, 0.95], ground=[0.35, 0.45, 0.3],
                                   landmark="peak", landmarkColor=[0.45, 0.4, 0.45])),
    ("pano_tham_phra_chan", 180, dict(sky=[0.3, 0.3, 0.35], ground=[0.4, 0.35, 0.3],
                                      landmark="cave", landmarkColor=[0.1, 0.08, 0.08])),
    ("pano_phu_kraduk_yak", 270, dict(sky=[0.6, 0.8, 1.0], ground=[0.6, 0.5, 0.35],
                                      landmark="bones", landmarkColor=[0.95, 0.93, 0.85])),
    ("pano_footprint_field", 45, dict(sky=[0.65, 0.8, 0.95], ground=[0.7, 0.6, 0.45],
                                      landmark="footprints", landmarkColor=[0.35, 0.25, 0.2])),
    ("pano_hin_lat_museum", 135, dict(sky=[0.6, 0.75, 0.9], ground=[0.5, 0.5, 0.5],
                                      landmark="hall", landmarkColor=[0.9, 0.6, 0.3])),
    ("pano_doi_kham_saeng", 225, dict(sky=[0.95, 0.7, 0.45], ground=[0.4, 0.35, 0.25],
                                      landmark="stupa", landmarkColor=[0.95, 0.8, 0.2])),
    ("pano_mother_shrine", 315, dict(sky=[0.7, 0.85, 0.95], ground=[0.3, 0.45, 0.3],
                                     landmark="shrine", landmarkColor=[0.85, 0.2, 0.2])),
    ("pano_tham_prathip", 30, dict(sky=[0.25, 0.25, 0.3], ground=[0.35, 0.3, 0.28],
                                   landmark="lamp", landmarkColor=[1.0, 0.85, 0.4])),
    ("pano_huai_sai_ngam_pool", 0, dict(sky=[0.6, 0.8, 0.95], ground=[0.22, 0.45, 0.25],
                                        landmark="pool", landmarkColor=[0.35, 0.65, 0.75])),
    ("pano_khao_mek_lom_sunrise", 0, dict(sky=[0.98, 0.65, 0.4], ground=[0.3, 0.35, 0.3],
                                          landmark="sunrise", landmarkColor=[1.0, 0.85, 0.5])),
    ("pano_khao_mek_lom_trail", 0, dict(sky=[0.7, 0.82, 0.95], ground=[0.4, 0.45, 0.3],
                                        landmark="trail", landmarkColor=[0.6, 0.5, 0.35])),
    ("pano_phu_kraduk_yak_dig", 0, dict(sky=[0.62, 0.8, 0.98], ground=[0.65, 0.52, 0.36],
                                        landmark="dig", landmarkColor=[0.95, 0.93, 0.85])),
    ("pano_ban_hin_lat_garden", 0, dict(sky=[0.6, 0.78, 0.92], ground=[0.3, 0.5, 0.28],
                                        landmark="garden", landmarkColor=[0.9, 0.4, 0.5])),
    ("pano_doi_kham_saeng_steps", 0, dict(sky=[0.9, 0.75, 0.55], ground=[0.4, 0.36, 0.28],
                                          landmark="steps", landmarkColor=[0.9, 0.75, 0.3])),
]
# The loader's worst case: one panorama at the largest size a texture may have.
LARGE = {"pano_doi_kham_saeng_stupa": (0, dict(sky=[0.92, 0.72, 0.5], ground=[0.42, 0.36, 0.26],
                                               landmark="stupa", landmarkColor=[0.97, 0.82, 0.25]))}

STEPS_TH = ["ลากนิ้วบนจอเพื่อมองไปรอบ ๆ",
            "แตะปุ่มไจโร แล้วหมุนโทรศัพท์เพื่อมองรอบตัว",
            "แตะปุ่ม VR แล้วใส่โทรศัพท์ในแว่นกระดาษ มองปุ่มค้างไว้ 3 วินาทีเพื่อกด"]
STEPS_EN = ["Drag a finger across the screen to look around",
            "Tap the gyro button, then turn the phone to look around you",
            "Tap VR and put the phone in a cardboard headset; look at a button for 3 s to press it"]


def panoramas():
    for name, _, drawing in PANORAMAS:
        sprite(name, 4096, 2048, kind="panorama", horizon=0.55, landmarkHeading=0, **drawing)
    for name, (_, drawing) in LARGE.items():
        sprite(name, 8192, 4096, kind="panorama", horizon=0.55, landmarkHeading=0, **drawing)
    return ([p[0] for p in PANORAMAS] + list(LARGE),
            [p[1] for p in PANORAMAS] + [t for t, _ in LARGE.values()])


def mode_button(name, rect, mode, label_text, show=None, hide=None, active=True, color=(0.95, 0.75, 0.3, 1)):
    c = {"type": "ModeButton", "demoSceneManager": DSM, "mode": mode}
    if show: c["showOnPress"] = show
    if hide: c["hideOnPress"] = hide
    o = obj(name, [img(list(color)), c, handler("CanvasUI/" + name, "ModeButton", "OnButtonMode")],
            [label("Label", label_text, stretch(), 40)], rect=rect, active=active)
    return o


def gaze_button(name, x, setter, th, en):
    # The gaze target: pointer enter and exit of the gaze reach the controller with true/false.
    target = "CanvasVR/" + name
    events = {"type": "GazeEvents",
              "onPointerEnter": {"target": target, "component": "ObjectController", "handler": setter, "arg": True},
              "onPointerExit": {"target": target, "component": "ObjectController", "handler": setter, "arg": False}}
    fills = [obj("FillTH", [img([0.2, 0.7, 0.3, 0.8], ray=False, fillAmount=0)], rect=box(0, 40, 360, 70)),
             obj("FillEN", [img([0.2, 0.5, 0.9, 0.8], ray=False, fillAmount=0)], rect=box(0, -40, 360, 70)),
             label("LabelTH", th, box(0, 40, 360, 70), 40),
             label("LabelEN", en, box(0, -40, 360, 70), 36)]
    return obj(name, [img([0.95, 0.95, 0.95, 0.9]), events,
                      {"type": "ObjectController", "demoSceneManager": DSM}], fills, rect=box(x, 0, 400, 200))


def build():
    names, turns = panoramas()
    sky = obj("Skybox", [{"type": "SkyboxSettings", "texture": names[0], "rotation": turns[0]}])
    # The picture follows the finger and the mouse: a drag to the right turns the view left.
    touch_camera = obj("CameraTouchRotate", [{"type": "Camera"}, {
        "type": "CameraTouchRotate", "speedH": -2, "speedV": -2, "dragDegreesH": -180, "dragDegreesV": 90}])
    camera_vr = obj("CameraVR", [{"type": "Camera"}, {"type": "CameraRotate"}],
                    [obj("GazeReticle", [{"type": "GazeReticle"}, {"type": "MeshRenderer", "enabled": False, "mesh": "ring"}],
                         active=False)])
    pointer = obj("InputPointer", [{"type": "GazeInputModule", "enabled": False, "eye": "CameraVR"}])

    ui = obj("CanvasUI", [{"type": "Canvas", "referenceWidth": 1920, "referenceHeight": 1080}], [
        button("ButtonBack", box(120, -80, 200, 110, anchor=(0, 1)), DSM, DSM, "OnButtonBack",
               color=(0.85, 0.85, 0.85, 1), children=[label("Label", "กลับ · Back", stretch(), 36)]),
        mode_button("ButtonGyroOff", box(-400, 80, 300, 110, anchor=(1, 0)), "gyro", "ไจโร · Gyro",
                    show="CanvasUI/ButtonGyroOn", hide="CanvasUI/ButtonGyroOff"),
        mode_button("ButtonGyroOn", box(-400, 80, 300, 110, anchor=(1, 0)), "rotate", "ลาก · Drag",
                    show="CanvasUI/ButtonGyroOff", hide="CanvasUI/ButtonGyroOn", active=False,
                    color=(0.3, 0.55, 0.95, 1)),
        button("ButtonVR", box(-120, 80, 200, 110, anchor=(1, 0)), DSM, DSM, "SwitchMode", "vr",
               children=[label("Label", "VR", stretch(), 40)]),
    ], rect=stretch())

    vr = obj("CanvasVR", [{"type": "Canvas", "worldSpace": True, "worldUnitsPerUnit": 0.004}], [
        gaze_button("ButtonView", -260, "SetGazedAt", "ดูแบบปกติ", "Normal view"),
        gaze_button("ButtonExit", 260, "SetGazedAtExit", "ออก", "Exit"),
    ], rect=box(0, 0, 1000, 300))
    vr["position"] = [0, -0.6, 3]
    vr["rotation"] = [10, 0, 0]

    hidden = dict(active=False)
    # The gyro and headset steps carry their picture under the text (the drag step has the hand).
    def step_picture(i):
        if i == 0:
            return None
        gesture = "turn" if i == 1 else "headset"
        return [obj("Picture", [img([1, 1, 1, 1], sprite("tutorial_" + gesture, 320, 400, kind="gesture",
                                                          gesture=gesture), ray=False)],
                    rect=box(0, -350, 240, 300))]
    steps_th = [obj("StepTH%d" % i, [text(t, 44, (1, 1, 1, 1))], step_picture(i), rect=box(0, 300, 1500, 140), **hidden)
                for i, t in enumerate(STEPS_TH)]
    steps_en = [obj("StepEN%d" % i, [text(t, 40, (1, 1, 1, 1))], step_picture(i), rect=box(0, 300, 1500, 140), **hidden)
                for i, t in enumerate(STEPS_EN)]
    tutorial = obj("CanvasTutorial", [{"type": "Canvas", "referenceWidth": 1920, "referenceHeight": 1080, "sortOrder": 10}], [
        # The dimming layers let the drag through, so the visitor can try each step at once.
        obj("BlockDark", [img([0, 0, 0, 0.55], ray=False)], rect=stretch(), **hidden),
        obj("BlockLight", [img([1, 1, 0.8, 0.15], ray=False)], rect=box(0, 0, 600, 400), **hidden),
        # The drag step's picture: a finger on the screen with arrows to both sides.
        obj("HandTutorial", [img([1, 1, 1, 1], sprite("tutorial_hand_drag", 320, 400, kind="gesture", gesture="drag"),
                                 ray=False)], rect=box(0, -50, 240, 300), **hidden),
    ] + steps_th + steps_en + [
        obj("ButtonNextStep", [img([0.95, 0.75, 0.3, 1]), handler(DSM, DSM, "OnButtonNextStepTutorial")],
            [label("Label", "ถัดไป · Next", stretch(), 40)], rect=box(0, -380, 360, 120), **hidden),
    ], rect=stretch())

    cover = obj("CanvasCover", [{"type": "Canvas", "referenceWidth": 1920, "referenceHeight": 1080, "sortOrder": 100}], [
        obj("BlackImage", [img([0, 0, 0, 1])], rect=stretch(), **hidden)], rect=stretch())

    manager = obj(DSM, [{
        "type": DSM,
        "cameraRotate": "CameraVR",
        "cameraTouchRotate": "CameraTouchRotate",
        "cameraVR": "CameraVR",
        "inputPointer": "InputPointer",
        "blackIamge": "CanvasCover/BlackImage",
        "blockDark": "CanvasTutorial/BlockDark",
        "blockLight": "CanvasTutorial/BlockLight",
        "handTutorial": "CanvasTutorial/HandTutorial",
        "buttonNextStep": "CanvasTutorial/ButtonNextStep",
        "buttonGyroOff": "CanvasUI/ButtonGyroOff",
        "buttonGyroOn": "CanvasUI/ButtonGyroOn",
        "buttonVR": "CanvasUI/ButtonVR",
        "stepTutorialTextTH": ["CanvasTutorial/StepTH%d" % i for i in range(len(STEPS_TH))],
        "stepTutorialTextEN": ["CanvasTutorial/StepEN%d" % i for i in range(len(STEPS_EN))],
        "canvasVR": "CanvasVR",
        "canvasUI": "CanvasUI",
        "LoadImageViewTH": "CanvasVR/ButtonView/FillTH",
        "LoadImageViewEN": "CanvasVR/ButtonView/FillEN",
        "LoadImageExitTH": "CanvasVR/ButtonExit/FillTH",
        "LoadImageExitEN": "CanvasVR/ButtonExit/FillEN",
        "myTexture": names,
        "rotationSkybox": turns,
    }])
    write("viewer.json", {"objects": [manager, sky, touch_camera, camera_vr, pointer, ui, vr, tutorial, cover]})
