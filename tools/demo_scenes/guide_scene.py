"""Scene 3: the virtual guide, a talking character with subtitles and a back button.

Besides data/scenes/guide.json this writes the guide timelines (data/timelines/guide_<N>_th.json
and _en.json for every pin of the demo feed and for the general guide at 16, and guide_idle.json,
the scene's own timeline). The talks' end times and mouth shapes come from the voices
(tools/guide_voices/voices.py, which the build runs too; a test checks that the two agree).
The character is layered: body poses, head, eyes and mouth shapes on one canvas each."""
import json, os, sys
from common import *

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "guide_voices"))
import voices  # noqa: E402

TIMELINES = os.path.join(HERE, "..", "..", "data", "timelines")
GENERAL = 16
SLOTS = 17
CHARACTER_W, CHARACTER_H = 512, 768
# The character's layers, drawn on one canvas each and stacked in this order.
LAYERS = ("Body", "Head", "Eyes", "Mouth")
POSES = ("idle_0", "idle_1", "talk", "point", "wave")


def character_parts():
    """Declares the layered parts of the guide; returns sprite names by part."""
    part = lambda name, layer, **kw: sprite("guide_%s" % name, CHARACTER_W, CHARACTER_H,
                                            kind="guide", part=layer, **kw)
    return {"body": {p: part("body_" + p, "body", pose=p) for p in POSES},
            "head": part("head", "head"),
            "eyes": {e: part("eyes_" + e, "eyes", state=e) for e in ("open", "closed")},
            "mouth": {m: part("mouth_" + m, "mouth", shape=m) for m in voices.SHAPES},
            "bar": sprite("subtitle_bar", 64, 64, kind="fill", colours=[[0, 0, 0]], alpha=0.55),
            "clear": sprite("clear", 4, 4, kind="fill", colours=[[0, 0, 0]], alpha=0)}


def frames_of(pairs):
    return [{"time": round(t, 3), "sprite": name} for t, name in pairs]


def blinks(seed, end):
    """Eyes open, closed for 0.12 s at intervals of 2 to 5 s drawn from a seeded generator."""
    state, t, out = seed * 2654435761 % 2 ** 32 or 1, 0.0, [(0.0, "open")]
    while True:
        state = (state * 1664525 + 1013904223) % 2 ** 32
        t += 2 + 3 * (state / 2 ** 32)
        if t + 0.12 >= end:
            return out
        out += [(t, "closed"), (t + 0.12, "open")]


def body_frames(talk_end):
    """Talking: open arms with a pointing gesture every few seconds. Idle: breathing every
    second, and a wave once in each round of the idle section."""
    out, t, k = [], 0.0, 0
    while t < talk_end - 1e-9:
        out.append((t, "point" if k % 3 == 1 else "talk"))
        t += 1.4
        k += 1
    t = talk_end
    while t < voices.IDLE_START - 1e-9:
        out.append((t, "idle_%d" % (len(out) % 2)))
        t += 1.0
    t, k = voices.IDLE_START, 0
    while t < voices.LOOP_END - 1e-9:
        out.append((t, "wave" if 1.5 <= t - voices.IDLE_START < 2.5 else "idle_%d" % (k % 2)))
        t += 0.5 if 1.0 <= t - voices.IDLE_START < 3.0 else 1.0
        k += 1
    return out


def timeline(parts, seed, sentences=None, voice=None, clip=None, mouth=None):
    """The shared layout: a talk from 0 s, then the idle section from IDLE_START to LOOP_END."""
    talk_end = voices.talk_end(voice) if voice is not None else 0.0
    body = body_frames(talk_end if voice is not None else 0.0)
    tracks = [
        {"kind": "sprite", "target": "Character/Body",
         "frames": frames_of((t, parts["body"][p]) for t, p in body)},
        {"kind": "sprite", "target": "Character/Head", "frames": frames_of([(0, parts["head"])])},
        {"kind": "sprite", "target": "Character/Eyes",
         "frames": frames_of((t, parts["eyes"][e]) for t, e in blinks(seed, voices.LOOP_END))},
        {"kind": "sprite", "target": "Character/Mouth",
         "frames": frames_of((t, parts["mouth"][m]) for t, m in (mouth or [(0, "rest")]))},
    ]
    bar = [(0, parts["clear"])]
    if sentences:
        # Each sentence is shown for its share of the voice, by its length in characters.
        total = sum(len(s) for s in sentences)
        cues, t = [], 0.0
        for i, s in enumerate(sentences):
            end = talk_end if i == len(sentences) - 1 else t + voice * len(s) / total
            cues.append({"start": round(t, 3), "end": round(end, 3), "text": s})
            t = end
        tracks.append({"kind": "subtitle", "target": "Subtitle", "cues": cues})
        # The bar stands behind the subtitle only while there is one.
        bar = [(0, parts["bar"]), (talk_end, parts["clear"])]
    tracks.append({"kind": "sprite", "target": "SubtitleBar", "frames": frames_of(bar)})
    if clip:
        tracks.append({"kind": "audio", "clips": [{"time": 0, "clip": clip}]})
    doc = {"duration": voices.LOOP_END, "wrapMode": "Hold", "tracks": tracks}
    if voice is not None:
        doc["talkEnd"] = talk_end
    return doc


def write_timeline(name, doc):
    os.makedirs(TIMELINES, exist_ok=True)
    with open(os.path.join(TIMELINES, name + ".json"), "w", encoding="utf-8") as f:
        json.dump(doc, f, ensure_ascii=False, indent=1)
        f.write("\n")


def build():
    parts = character_parts()
    lengths, mouths, voiced = voices.measure()
    talks = voices.guides()
    ends = {"th": [], "en": []}
    names = {"th": [], "en": []}
    for number, talk in sorted(talks.items()):
        for lang in ("th", "en"):
            clip = voices.clip_name(number, lang)
            write_timeline("guide_%d_%s" % (number, lang),
                           timeline(parts, number * 2 + (lang == "en"), talk[lang], lengths[clip],
                                    clip if voiced[clip] else None, mouths[clip]))
    write_timeline("guide_idle", timeline(parts, 99))
    # Entry N is pin N's guide; slots without a pin of their own hold the general guide.
    for n in range(SLOTS):
        number = n if n in talks else GENERAL
        for lang in ("th", "en"):
            names[lang].append("guide_%d_%s" % (number, lang))
            ends[lang].append(voices.talk_end(lengths[voices.clip_name(number, lang)]))

    sprite("guide_background", 1080, 1920, kind="backdrop",
           colours=[[0.62, 0.8, 0.95], [0.55, 0.72, 0.45]])
    control = {"type": "TimelineControl",
               "timelinesTH": names["th"], "timelinesEN": names["en"],
               "timeEndTimeline": ends["th"], "timeEndTimelineEN": ends["en"],
               "tavoModel": "MainCanvas/Guide",
               "timeIdleState": voices.IDLE_START, "timeLoopState": voices.LOOP_END}
    white = (1, 1, 1, 1)
    back = obj("ButtonBack", [
        img([0.85, 0.85, 0.85, 1], "button"),
        {"type": "Button", "onClick": {"target": "MainCanvas/ButtonBack", "component": "ClickChain",
                                       "handler": "OnButtonClick"}},
        # The back button records the end of the visit, then leaves for the map.
        {"type": "ClickChain", "onClick": [
            {"target": "GuideControl", "component": "TimelineControl", "handler": "OnButtonBack"},
            {"target": "MainCanvas/ButtonBack", "component": "SceneExit", "handler": "OnButtonBack"}]},
        {"type": "SceneExit", "targetScene": 2},
    ], [label("Label", "กลับ · Back", stretch(), 44)], rect=box(-320, -860, 380, 140))
    canvas = obj("MainCanvas", [{"type": "Canvas"}], [
        obj("Background", [img([1, 1, 1, 1], "guide_background", ray=False)], rect=stretch()),
        obj("Guide", [{"type": "TimelinePlayer", "asset": "guide_idle", "playOnAwake": False}], [
            obj("Character", None, [
                obj(layer, [img([1, 1, 1, 1], first, ray=False)], rect=stretch())
                for layer, first in zip(LAYERS, (parts["body"]["idle_0"], parts["head"],
                                                 parts["eyes"]["open"], parts["mouth"]["rest"]))],
                rect=box(0, 150, 640, 960)),
            obj("SubtitleBar", [img([1, 1, 1, 1], parts["clear"], ray=False)],
                rect=box(0, -520, 1000, 220)),
            label("Subtitle", "", box(0, -520, 960, 200), 40, white),
        ], rect=stretch()),
        back,
    ], rect=stretch(), tag="MainCanvas")
    write("guide.json", {"objects": [obj("GuideControl", [control]), canvas]})
