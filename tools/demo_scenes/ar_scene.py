"""The scene named ARScene: the live back camera as the background, the frame-rate meter with
the quality button, the runtime permission requests, and the ways to the camera views and back
to the main menu."""
from common import *


def nav_button(name, rect, scene, th_en):
    return button(name, rect, "MainCanvas", "CameraViewNavigator", "OnButtonOpen", scene,
                  color=(0.95, 0.95, 0.95, 0.9), children=[label("Label", th_en, stretch(), 44)])


def build():
    background = obj("CameraBackground", [
        {"type": "RawImage"},
        # The fitter whose mode follows the screen and the one that takes the camera's ratio are
        # the same element.
        {"type": "AspectRatioFitter", "mode": "height-controls-width", "ratio": 1.7777778},
        {"type": "SurfaceMaterial", "name": "camera"},
        {"type": "DeviceCameraController", "image": "MainCanvas/CameraBackground",
         "imageFitter": "MainCanvas/CameraBackground"},
    ], rect=stretch())
    meter = obj("FPSMeter", [text("60 FPS = 0", 48, (1, 1, 1, 1)), {"type": "MyFPS"}],
                rect=box(30, -30, 520, 90, anchor=(0, 1)) | {"pivot": [0, 1]})
    quality = button("ButtonQuality", box(-30, -30, 420, 120, anchor=(1, 1)) | {"pivot": [1, 1]},
                     "MainCanvas/FPSMeter", "MyFPS", "SetQulityLevel",
                     color=(0.95, 0.75, 0.3, 0.95),
                     children=[label("Label", "คุณภาพ · Quality", stretch(), 44)])
    kids = [
        background,
        meter,
        quality,
        nav_button("ButtonCameraPlane", box(0, 420, 760, 140, anchor=(0.5, 0)), "CameraPlane",
                   "กล้องบนแผ่นภาพ · Camera plane"),
        nav_button("ButtonCameraTest", box(0, 260, 760, 140, anchor=(0.5, 0)), "CameraTest",
                   "ทดสอบกล้อง · Camera test"),
        button("ButtonBack", box(0, 100, 500, 140, anchor=(0.5, 0)), "MainCanvas", "SceneExit",
               "OnButtonBack", color=(0.85, 0.85, 0.85, 1),
               children=[label("Label", "กลับ · Back", stretch(), 48)]),
    ]
    canvas = obj("MainCanvas", [{"type": "Canvas"}, {"type": "SceneExit", "targetScene": 1},
                                {"type": "CameraViewNavigator"}],
                 kids, rect=stretch(), tag="MainCanvas")
    permissions = obj("Permissions", [{"type": "PermissionAndroidRequest"}])
    write("ar.json", {"objects": [canvas, permissions]})
