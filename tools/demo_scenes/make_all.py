#!/usr/bin/env python3
"""Writes every scene file of the demo province into data/scenes/ (the files are committed, so
building the app needs no Python). Each scene has its own module."""
from common import write, write_sprites
import start, main_menu, map_scene, guide_scene, viewer_scene, ar_scene
import camera_plane, camera_test, map_data

for module in (start, main_menu, map_scene, guide_scene, viewer_scene, ar_scene,
               camera_plane, camera_test, map_data):
    module.build()
write("scenes.json", {"build": [{"name": "Start", "file": "start.json"},
                                {"name": "MainMenu", "file": "main_menu.json"},
                                {"name": "Map", "file": "map.json"},
                                {"name": "Guide", "file": "guide.json"},
                                {"name": "Viewer", "file": "viewer.json"}],
                      "named": {"ARScene": "ar.json",
                                "CameraPlane": "camera_plane.json",
                                "CameraTest": "camera_test.json"}})
write_sprites()
