#!/usr/bin/env python3
"""The virtual guide's voices and mouth shapes, and the layout rule that ties the committed
timelines to them.

  voices.py build OUTDIR             writes OUTDIR/voice_guide_<N>_<lang>.wav for every talk
                                     that has a voice, OUTDIR/voice_lengths.json (seconds per
                                     talk) and OUTDIR/voice_mouths.json (mouth shapes per talk)
  voices.py check LENGTHS TIMELINES  fails when a committed timeline's talk does not fit the
                                     voice of this build (see talk_end)

Voices: a recorded clip in data/voices/ (voice_guide_<N>_<lang>.wav or .ogg) is used as it is,
for any language; otherwise English talks are spoken with espeak-ng, and Thai talks have no
voice at all (espeak-ng's Thai is not intelligible): they run for as long as the English talk of
the same guide, with subtitles and the moving mouth.

Mouth shapes: for a spoken voice, espeak-ng's phoneme events mapped to shapes; for a recorded
WAV clip, its loudness envelope; for a silent talk, a syllable rhythm over each sentence.

Layout rule: a talk ends at the voice's length plus PAUSE, rounded up to a tenth of a second;
every guide's idle section runs from IDLE_START to LOOP_END, so no talk may end after
IDLE_START. guide_scene.py writes the timelines and the scene's end times by this rule from
the lengths it measures with the same voices."""
import ctypes, json, math, os, shutil, struct, sys, tempfile, wave

HERE = os.path.dirname(os.path.abspath(__file__))
# Where recorded clips are looked for (TG_RECORDED_VOICES overrides it, for tests).
RECORDED = os.environ.get("TG_RECORDED_VOICES",
                          os.path.join(HERE, "..", "..", "data", "voices"))
LANGS = ("th", "en")
SPOKEN = {"en": "en"}
PAUSE = 0.5
IDLE_START = 30.0
LOOP_END = 34.0
# Mouth keys are at most this often.
MOUTH_STEP = 1 / 15
SHAPES = ("rest", "mid", "open", "wide", "round", "teeth")


def guides():
    with open(os.path.join(HERE, "guides.json"), encoding="utf-8") as f:
        doc = json.load(f)["guides"]
    return {int(k): v for k, v in doc.items()}


def clip_name(number, lang):
    return "voice_guide_%d_%s" % (number, lang)


def recorded_clip(name):
    for ext in (".wav", ".ogg"):
        path = os.path.join(RECORDED, name + ext)
        if os.path.isfile(path):
            return path
    return None


# [SECTION] espeak-ng through its library: the samples and the phoneme events of one talk.

class _Id(ctypes.Union):
    _fields_ = [("number", ctypes.c_int), ("name", ctypes.c_char_p), ("string", ctypes.c_char * 8)]


class _Event(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("unique_identifier", ctypes.c_uint),
                ("text_position", ctypes.c_int), ("length", ctypes.c_int),
                ("audio_position", ctypes.c_int), ("sample", ctypes.c_int),
                ("user_data", ctypes.c_void_p), ("id", _Id)]


_CALLBACK = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ctypes.c_short), ctypes.c_int,
                             ctypes.POINTER(_Event))
_EVENT_PHONEME, _SYNCHRONOUS, _PHONEME_EVENTS, _POS_CHARACTER, _CHARS_UTF8 = 7, 2, 1, 1, 1
_engine = None


def _espeak():
    global _engine
    if _engine is None:
        try:
            lib = ctypes.CDLL("libespeak-ng.so.1")
        except OSError as e:
            raise SystemExit("espeak-ng's library is missing (install espeak-ng): %s" % e)
        rate = lib.espeak_Initialize(_SYNCHRONOUS, 0, None, _PHONEME_EVENTS)
        if rate <= 0:
            raise SystemExit("espeak-ng could not start")
        _engine = (lib, rate)
    return _engine


def speak(lang, sentences):
    """(samples, rate, [(seconds, phoneme)]) of the talk."""
    lib, rate = _espeak()
    samples, phonemes = [], []

    def heard(wav, count, events):
        if wav and count > 0:
            samples.extend(wav[:count])
        i = 0
        while events[i].type != 0:
            if events[i].type == _EVENT_PHONEME:
                phonemes.append((events[i].audio_position / 1000.0,
                                 events[i].id.string.decode("ascii", "replace")))
            i += 1
        return 0

    callback = _CALLBACK(heard)
    lib.espeak_SetSynthCallback(callback)
    if lib.espeak_SetVoiceByName(SPOKEN[lang].encode()) != 0:
        raise SystemExit("espeak-ng has no voice %s" % SPOKEN[lang])
    text = " ".join(sentences).encode("utf-8")
    if lib.espeak_Synth(text, len(text) + 1, 0, _POS_CHARACTER, 0, _CHARS_UTF8, None, None) != 0:
        raise SystemExit("espeak-ng could not speak: %s" % text)
    lib.espeak_Synchronize()
    if not samples:
        raise SystemExit("espeak-ng spoke nothing for: %s" % text)
    return samples, rate, phonemes


def write_wav(path, samples, rate):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))


# [SECTION] Mouth shapes

def shape_of(phoneme):
    """espeak-ng's phoneme mnemonic to a mouth shape."""
    p = phoneme.strip("_:;',-!")
    if not p:
        return "rest"
    if p[0] in "mbp":
        return "rest"
    if p[0] in "fv" or p[:2] in ("T", "D"):
        return "teeth"
    if p[0] in "wuUoO" or p in ("aU", "oU"):
        return "round"
    if p[0] in "iIeE" or p in ("eI", "aI", "OI", "j"):
        return "wide"
    if p[0] in "aA@V3":
        return "open"
    return "mid"


def keys(shapes):
    """[(time, shape)] without repeats, at most one key per MOUTH_STEP; the last shape (the
    closed mouth at the end of the talk) is always kept."""
    out = []
    for i, (t, s) in enumerate(shapes):
        t = round(t, 3)
        if out and t - out[-1][0] < MOUTH_STEP - 1e-9 and i < len(shapes) - 1:
            continue
        if not out or out[-1][1] != s:
            out.append((t, s))
    return out


def phoneme_mouth(phonemes, length):
    shapes = [(0.0, "rest")] + [(t, shape_of(p)) for t, p in phonemes if t < length]
    return keys(shapes + [(length, "rest")])


def envelope_mouth(path):
    """A recorded WAV's loudness, 1/15 s at a time, as quiet, middle and open mouths."""
    with wave.open(path) as w:
        rate, width, channels = w.getframerate(), w.getsampwidth(), w.getnchannels()
        frames = w.readframes(w.getnframes())
    if width != 2:
        return [(0.0, "rest")]
    data = struct.unpack("<%dh" % (len(frames) // 2), frames)[::channels]
    step = max(1, int(rate * MOUTH_STEP))
    levels = [math.sqrt(sum(v * v for v in data[i:i + step]) / max(1, len(data[i:i + step])))
              for i in range(0, len(data), step)]
    top = max(levels) if levels else 0
    shapes = []
    for k, level in enumerate(levels):
        r = level / top if top else 0
        shapes.append((k * step / rate, "rest" if r < 0.12 else "mid" if r < 0.45 else "open"))
    return keys(shapes + [(len(data) / rate, "rest")])


def silent_mouth(sentences, length, seed):
    """A syllable rhythm for a talk without voice: each sentence gets its share of the time by
    its length, syllables of about 0.2 s, a short closed pause between sentences."""
    state = seed * 2654435761 % 2 ** 32
    total = sum(len(s) for s in sentences) or 1
    shapes, t = [], 0.0
    for s in sentences:
        span = length * len(s) / total
        end, u = t + span - 0.25, t
        while u < end:
            state = (state * 1664525 + 1013904223) % 2 ** 32
            shapes.append((u, ("open", "mid", "wide", "round")[(state >> 28) % 4]))
            u += 0.12
            shapes.append((u, "mid" if (state >> 20) % 3 else "rest"))
            u += 0.08
        shapes.append((max(t, end), "rest"))
        t += span
    return keys(shapes + [(length, "rest")])


# [SECTION] Lengths

def length(path):
    if path.endswith(".ogg"):
        return ogg_length(path)
    with wave.open(path) as w:
        return w.getnframes() / float(w.getframerate())


def ogg_length(path):
    """An Ogg Vorbis or Opus file's length: the last page's granule position over the rate."""
    with open(path, "rb") as f:
        data = f.read()
    rate = 48000
    if b"\x01vorbis" in data[:200]:
        i = data.index(b"\x01vorbis")
        rate = struct.unpack("<I", data[i + 12:i + 16])[0]
    last = data.rfind(b"OggS")
    if last < 0 or rate <= 0:
        raise SystemExit("%s: not an Ogg file" % path)
    granule = struct.unpack("<q", data[last + 6:last + 14])[0]
    return granule / float(rate)


def talk_end(voice_seconds):
    return math.ceil((voice_seconds + PAUSE) * 10 - 1e-9) / 10


def build(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    lengths, mouths, voiced = {}, {}, {}
    for number, talk in sorted(guides().items()):
        # English first: a Thai talk without voice lasts as long as its English one.
        for lang in ("en", "th"):
            name = clip_name(number, lang)
            target = os.path.join(out_dir, name + ".wav")
            for old in (target, os.path.join(out_dir, name + ".ogg")):
                if os.path.exists(old):
                    os.remove(old)
            recorded = recorded_clip(name)
            if recorded:
                shutil.copyfile(recorded, os.path.join(out_dir, os.path.basename(recorded)))
                lengths[name] = length(recorded)
                mouths[name] = (envelope_mouth(recorded) if recorded.endswith(".wav")
                                else silent_mouth(talk[lang], lengths[name], number))
                voiced[name] = True
            elif lang in SPOKEN:
                samples, rate, phonemes = speak(lang, talk[lang])
                write_wav(target, samples, rate)
                lengths[name] = len(samples) / float(rate)
                mouths[name] = phoneme_mouth(phonemes, lengths[name])
                voiced[name] = True
            else:
                lengths[name] = lengths[clip_name(number, "en")]
                mouths[name] = silent_mouth(talk[lang], lengths[name], number)
                voiced[name] = False
    for file, doc in (("voice_lengths.json", lengths), ("voice_mouths.json", mouths),
                      ("voice_voiced.json", voiced)):
        with open(os.path.join(out_dir, file), "w", encoding="utf-8") as f:
            json.dump(doc, f, indent=1, sort_keys=True)
            f.write("\n")


def measure():
    """(lengths, mouths, voiced) of every talk, built into a scratch directory."""
    with tempfile.TemporaryDirectory() as tmp:
        build(tmp)
        out = []
        for file in ("voice_lengths.json", "voice_mouths.json", "voice_voiced.json"):
            with open(os.path.join(tmp, file), encoding="utf-8") as f:
                out.append(json.load(f))
        return tuple(out)


def check(lengths_file, timelines_dir):
    with open(lengths_file, encoding="utf-8") as f:
        lengths = json.load(f)
    voiced_file = os.path.join(os.path.dirname(lengths_file), "voice_voiced.json")
    with open(voiced_file, encoding="utf-8") as f:
        voiced = json.load(f)
    problems = []
    for number in sorted(guides()):
        for lang in LANGS:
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
            expected = [name] if voiced[name] else []
            if clips != expected:
                problems.append("%s: expected the voice clips %s, found %s" % (path, expected, clips))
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
