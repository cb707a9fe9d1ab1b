"""Scene 2: the map."""
from placeholders import build_map as build
