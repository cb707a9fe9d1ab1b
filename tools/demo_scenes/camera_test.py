"""The scene named CameraTest: the first camera on a plane in front of a gyroscope-driven camera,
and a marker that takes the camera's heading one second after the start."""
from common import *


def build():
    gyro_camera = obj("GyroCamera", [{"type": "Camera"}, {"type": "CameraGyro"}])
    # The plane is mirrored in depth in the editor; the view makes its depth scale positive.
    plane = obj("CameraPlane", [{"type": "MeshRenderer", "mesh": "quad"},
                                {"type": "SurfaceMaterial", "name": "camera"}])
    plane["position"] = [0, 0, 4]
    plane["scale"] = [3.2, 1.8, -1]
    marker = obj("PointPosition", [{"type": "MeshRenderer", "mesh": "ring",
                                    "color": [0.95, 0.3, 0.2, 1]}])
    marker["position"] = [0, -1.2, 3]
    kids = [
        label("Title", "ทดสอบกล้อง · Camera test", box(0, -90, 1000, 110, anchor=(0.5, 1)), 44,
              (1, 1, 1, 1)),
        button("ButtonStopCamera", box(0, 260, 620, 140, anchor=(0.5, 0)), "MainCanvas",
               "TestCamera", "OnButtonBackToMap", color=(0.95, 0.75, 0.3, 1),
               children=[label("Label", "หยุดกล้อง · Stop camera", stretch(), 44)]),
        button("ButtonBack", box(0, 100, 500, 140, anchor=(0.5, 0)), "MainCanvas",
               "CameraViewNavigator", "OnButtonOpen", "ARScene", color=(0.85, 0.85, 0.85, 1),
               children=[label("Label", "กลับ · Back", stretch(), 48)]),
    ]
    canvas = obj("MainCanvas", [{"type": "Canvas"},
                                {"type": "CameraViewNavigator", "backScene": "ARScene"},
                                {"type": "TestCamera", "myPlane": "CameraPlane",
                                 "pointPosition": "PointPosition", "gyroCamera": "GyroCamera"}],
                 kids, rect=stretch(), tag="MainCanvas")
    write("camera_test.json", {"objects": [gyro_camera, plane, marker, canvas]})
