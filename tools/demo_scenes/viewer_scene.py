"""Scene 4: the 360 viewer."""
from placeholders import build_viewer as build
