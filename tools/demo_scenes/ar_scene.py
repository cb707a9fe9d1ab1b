"""The scene named ARScene: camera view with the quality meter."""
from placeholders import build_ar as build
