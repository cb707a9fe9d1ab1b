"""Scene 3: the virtual guide, a talking character with subtitles and a back button.

Besides data/scenes/guide.json this writes the guide timelines (data/timelines/guide_<N>_th.json
and _en.json for every pin of the demo feed and for the general guide at 16, and guide_idle.json,
the scene's own timeline). The talks' end times come from the voices spoken with espeak-ng
(tools/guide_voices/voices.py, which the build runs too; a test checks that the two agree)."""
import json, os, sys
from common import *

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "guide_voices"))
import voices  # noqa: E402

TIMELINES = os.path.join(HERE, "..", "..", "data", "timelines")
GENERAL = 16
SLOTS = 17
# Mouth frames while the voice runs, then a resting pose until the jump to the idle section.
TALK_STEP = 0.2
IDLE_STEP = 0.5


def character_frames():
    skin = [0.96, 0.8, 0.62]
    shirt = [0.2, 0.55, 0.75]
    pose = lambda name, p, f: sprite(name, 512, 768, kind="character", pose=p, frame=f,
                                     colours=[skin, shirt])
    return {"talk": [pose("guide_talk_0", "talk", 0), pose("guide_talk_1", "talk", 1)],
            "idle": [pose("guide_idle_0", "idle", 0), pose("guide_idle_1", "idle", 1)]}


def steps(start, end, step, names):
    out, t, i = [], start, 0
    while t < end - 1e-9:
        out.append({"time": round(t, 3), "sprite": names[i % len(names)]})
        t += step
        i += 1
    return out


def timeline(frames, sentences=None, voice=None, clip=None):
    """The shared layout: a talk from 0 s, then the idle section from IDLE_START to LOOP_END."""
    tracks = []
    talk_end = voices.talk_end(voice) if voice is not None else 0.0
    sprite_frames = []
    if voice is not None:
        sprite_frames += steps(0, voice, TALK_STEP, frames["talk"])
        sprite_frames.append({"time": round(voice, 3), "sprite": frames["idle"][0]})
    else:
        sprite_frames.append({"time": 0, "sprite": frames["idle"][0]})
    sprite_frames += steps(voices.IDLE_START, voices.LOOP_END, IDLE_STEP, frames["idle"])
    tracks.append({"kind": "sprite", "target": "Character", "frames": sprite_frames})
    if sentences:
        # Each sentence is shown for its share of the voice, by its length in characters.
        total = sum(len(s) for s in sentences)
        cues, t = [], 0.0
        for i, s in enumerate(sentences):
            end = talk_end if i == len(sentences) - 1 else t + voice * len(s) / total
            cues.append({"start": round(t, 3), "end": round(end, 3), "text": s})
            t = end
        tracks.append({"kind": "subtitle", "target": "Subtitle", "cues": cues})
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
    frames = character_frames()
    lengths = voices.measure()
    talks = voices.guides()
    ends = {"th": [], "en": []}
    names = {"th": [], "en": []}
    for number, talk in sorted(talks.items()):
        for lang in ("th", "en"):
            clip = voices.clip_name(number, lang)
            write_timeline("guide_%d_%s" % (number, lang),
                           timeline(frames, talk[lang], lengths[clip], clip))
    write_timeline("guide_idle", timeline(frames))
    # Entry N is pin N's guide; slots without a pin of their own hold the general guide.
    for n in range(SLOTS):
        number = n if n in talks else GENERAL
        for lang in ("th", "en"):
            names[lang].append("guide_%d_%s" % (number, lang))
            ends[lang].append(voices.talk_end(lengths[voices.clip_name(number, lang)]))

    sprite("guide_background", 1080, 1920, kind="artwork", colours=[[0.78, 0.9, 0.82]])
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
            obj("Character", [img([1, 1, 1, 1], frames["idle"][0], ray=False)],
                rect=box(0, 150, 640, 960)),
            obj("SubtitleBar", [img([0, 0, 0, 0.55], ray=False)], rect=box(0, -520, 1000, 220)),
            label("Subtitle", "", box(0, -520, 960, 200), 40, white),
        ], rect=stretch()),
        back,
    ], rect=stretch(), tag="MainCanvas")
    write("guide.json", {"objects": [obj("GuideControl", [control]), canvas]})
