"""The scene named CameraPlane: the default camera painted onto the image tagged "Player"."""
from common import *


def build():
    # The camera keeps its shape inside the surface (a 16:9 camera on a tall phone).
    surface = obj("CameraSurface", [img([1, 1, 1, 1], ray=False, preserveAspect=True),
                                    {"type": "SurfaceMaterial", "name": "camera"}],
                  rect=box(0, 120, 1000, 1400), tag="Player")
    kids = [
        obj("Background", [img([0.12, 0.12, 0.14, 1])], rect=stretch()),
        surface,
        label("Title", "กล้องบนแผ่นภาพ · Camera plane", box(0, -90, 1000, 110, anchor=(0.5, 1)),
              44, (1, 1, 1, 1)),
        button("ButtonBack", box(0, 100, 500, 140, anchor=(0.5, 0)), "MainCanvas",
               "CameraViewNavigator", "OnButtonOpen", "ARScene", color=(0.85, 0.85, 0.85, 1),
               children=[label("Label", "กลับ · Back", stretch(), 48)]),
    ]
    canvas = obj("MainCanvas", [{"type": "Canvas"},
                                {"type": "CameraViewNavigator", "backScene": "ARScene"},
                                {"type": "CameraController"}],
                 kids, rect=stretch(), tag="MainCanvas")
    write("camera_plane.json", {"objects": [canvas]})
