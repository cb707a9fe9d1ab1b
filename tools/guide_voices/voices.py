#!/usr/bin/env python3
"""The virtual guide's voices, spoken with espeak-ng from guides.json, and the layout rule that
ties the committed timelines to them.

  voices.py build OUTDIR             speaks every talk into OUTDIR/voice_guide_<N>_<lang>.wav
                                     and writes OUTDIR/voice_lengths.json (seconds per clip)
  voices.py check LENGTHS TIMELINES  fails when a committed timeline's talk does not fit the
                                     voice spoken by this build (see talk_end)

Layout rule: a talk ends at the voice's length plus PAUSE, rounded up to a tenth of a second;
every guide's idle section runs from IDLE_START to LOOP_END, so no talk may end after
IDLE_START. guide_scene.py writes the timelines and the scene's end times by this rule from
the lengths it measures with the same voices."""
import json, math, os, subprocess, sys, tempfile, wave

HERE = os.path.dirname(os.path.abspath(__file__))
VOICES = {"th": "th", "en": "en"}
PAUSE = 0.5
IDLE_START = 30.0
LOOP_END = 34.0


def guides():
    with open(os.path.join(HERE, "guides.json"), encoding="utf-8") as f:
        doc = json.load(f)["guides"]
    return {int(k): v for k, v in doc.items()}


def clip_name(number, lang):
    return "voice_guide_%d_%s" % (number, lang)


def speak(lang, sentences, path):
    """Writes the talk to path; espeak-ng exits 0 even when it could not write, so the file
    itself is the proof."""
    if os.path.exists(path):
        os.remove(path)
    text = " ".join(sentences)
    result = subprocess.run(["espeak-ng", "-v", VOICES[lang], "-w", path, text],
                            capture_output=True, text=True)
    if result.returncode != 0 or not os.path.isfile(path) or os.path.getsize(path) <= 44:
        raise SystemExit("espeak-ng could not write %s (exit %d): %s"
                         % (path, result.returncode, result.stderr.strip()))
    return length(path)


def length(path):
    with wave.open(path) as w:
        return w.getnframes() / float(w.getframerate())


def talk_end(voice_seconds):
    return math.ceil((voice_seconds + PAUSE) * 10 - 1e-9) / 10


def build(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    lengths = {}
    for number, talk in sorted(guides().items()):
        for lang in VOICES:
            name = clip_name(number, lang)
            lengths[name] = speak(lang, talk[lang], os.path.join(out_dir, name + ".wav"))
    with open(os.path.join(out_dir, "voice_lengths.json"), "w", encoding="utf-8") as f:
        json.dump(lengths, f, indent=1, sort_keys=True)
        f.write("\n")


def measure():
    """Lengths of every talk's voice, spoken into a scratch directory."""
    with tempfile.TemporaryDirectory() as tmp:
        build(tmp)
        with open(os.path.join(tmp, "voice_lengths.json"), encoding="utf-8") as f:
            return json.load(f)


def check(lengths_file, timelines_dir):
    with open(lengths_file, encoding="utf-8") as f:
        lengths = json.load(f)
    problems = []
    for number in sorted(guides()):
        for lang in VOICES:
            name = clip_name(number, lang)
            path = os.path.join(timelines_dir, "guide_%d_%s.json" % (number, lang))
            try:
                with open(path, encoding="utf-8") as f:
                    doc = json.load(f)
            except (OSError, ValueError) as e:
                problems.append("%s: %s" % (path, e))
                continue
            end = doc.get("talkEnd")
            want = talk_end(lengths[name])
            if not isinstance(end, (int, float)) or abs(end - want) > 0.25:
                problems.append("%s: talkEnd %s, but the voice %s lasts %.2f s (talk end %.1f); "
                                "run tools/demo_scenes/make_all.py" % (path, end, name,
                                                                       lengths[name], want))
            elif want > IDLE_START:
                problems.append("%s: the talk runs past the idle section at %.1f s"
                                % (path, IDLE_START))
            clips = [c["clip"] for t in doc.get("tracks", []) if t.get("kind") == "audio"
                     for c in t.get("clips", [])]
            if clips != [name]:
                problems.append("%s: expected the one voice clip %s, found %s" % (path, name, clips))
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "build":
        build(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "check":
        sys.exit(check(sys.argv[2], sys.argv[3]))
    else:
        sys.exit(__doc__)
