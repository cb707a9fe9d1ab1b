"""Scene 3: the virtual guide."""
from placeholders import build_guide as build
