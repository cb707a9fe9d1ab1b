"""Helpers shared by the demo scene builders: objects, rectangles, images, texts, buttons."""
import json, os
# TG_DEMO_DATA_DIR writes elsewhere than the committed data/ (CI compares the two).
OUT=os.path.join(os.environ.get('TG_DEMO_DATA_DIR') or
                 os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'data'), 'scenes')
os.makedirs(OUT, exist_ok=True)

def stretch(**kw):
    r={"anchorMin":[0,0],"anchorMax":[1,1],"offsetMin":[0,0],"offsetMax":[0,0]}
    r.update(kw); return r
def box(x,y,w,h, anchor=(0.5,0.5)):
    return {"anchorMin":list(anchor),"anchorMax":list(anchor),"pos":[x,y],"size":[w,h]}
def img(color, sprite="", ray=True, **extra):
    c={"type":"Image","color":color}
    if sprite: c["sprite"]=sprite
    if not ray: c["raycastTarget"]=False
    c.update(extra); return c
def text(t, size=48, color=(0.1,0.1,0.1,1)):
    return {"type":"Text","text":t,"fontSize":size,"color":list(color)}
def obj(name, comps=None, children=None, rect=None, active=True, tag=None):
    o={"name":name}
    if tag: o["tag"]=tag
    if not active: o["active"]=False
    if rect is not None: o["rect"]=rect
    if comps: o["components"]=comps
    if children: o["children"]=children
    return o
def label(name, t, rect, size=48, color=(0.1,0.1,0.1,1)):
    return obj(name, [text(t,size,color)], rect=rect)
def handler(target, comp, h, arg=None):
    b={"target":target,"component":comp,"handler":h}
    if arg is not None: b["arg"]=arg
    return {"type":"Button","onClick":b}
def button(name, rect, target, comp, h, arg=None, color=(0.95,0.75,0.3,1), sprite="button", children=None):
    return obj(name, [img(list(color), sprite), handler(target, comp, h, arg)], children, rect=rect)
def langset(name, children, active=True):
    # Invisible holder of one language's texts; the main menu shows or hides it.
    return obj(name, [img([1,1,1,0], ray=False)], children, rect=stretch(), active=active)

CM="MainCanvas"
def cmbutton(name, rect, h, arg=None, **kw):
    return button(name, rect, CM, "CanvasManager", h, arg, **kw)

def write(fn, doc):
    with open(os.path.join(OUT, fn), 'w', encoding='utf-8') as f:
        json.dump(doc, f, ensure_ascii=False, indent=1)
        f.write('\n')



# Pictures the scenes use, with their native size and what the asset generator draws for them;
# make_all.py writes them to data/sprites/catalogue.json.
SPRITES = {}


def sprite(name, width, height, kind="panel", **drawing):
    """Declares a picture; returns its name so it can stand where a sprite name goes."""
    entry = {"size": [width, height], "kind": kind}
    entry.update(drawing)
    if name in SPRITES and SPRITES[name] != entry:
        raise ValueError("sprite %s declared twice with different contents" % name)
    SPRITES[name] = entry
    return name


def write_sprites():
    path = os.path.join(OUT, "..", "sprites", "catalogue.json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(dict(sorted(SPRITES.items())), f, ensure_ascii=False, indent=1)
        f.write("\n")


def shell_pictures():
    """Declares the artwork of the start scene and the main menu's frame: light pictures that
    the scenes' image colours tint."""
    for i in range(3):
        sprite(f"tutorial_{i+1}", 1080, 1920, kind="tutorial")
    sprite("button", 360, 140, kind="button")
    sprite("menu_background", 1080, 1920, kind="tutorial")
    for name in ("popup_route", "popup_topic", "popup_info", "popup_passport"):
        sprite(name, 1080, 1920, kind="panel")
    sprite("popup_language", 900, 700, kind="panel")
    for idx in range(9):
        sprite(f"entry_{idx}", 900, 280, kind="artwork")
