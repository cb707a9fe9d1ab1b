#!/usr/bin/env python3
"""Recorded clips replace the spoken voices: a Thai WAV and an English Ogg for guide 0 are
copied beside the generated voices, their lengths lay out the talks, the WAV's loudness moves
the mouth, and the other talks keep espeak-ng's English and no Thai voice.

  recorded_voices_test.py VOICES_PY"""
import importlib.util, json, math, os, struct, subprocess, sys, tempfile, wave

with tempfile.TemporaryDirectory() as tmp:
    recorded = os.path.join(tmp, "recorded")
    out = os.path.join(tmp, "out")
    os.makedirs(recorded)
    # 2 s of speech-like bursts: 0.2 s of tone, 0.1 s of silence.
    rate = 16000
    samples = [int(12000 * math.sin(2 * math.pi * 220 * i / rate)) if (i // (rate // 10)) % 3 < 2
               else 0 for i in range(2 * rate)]
    with wave.open(os.path.join(recorded, "voice_guide_0_th.wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))
    subprocess.run(["sox", "-n", "-r", "44100", os.path.join(recorded, "voice_guide_0_en.ogg"),
                    "synth", "1.5", "sine", "330"], check=True)

    os.environ["TG_RECORDED_VOICES"] = recorded
    spec = importlib.util.spec_from_file_location("voices", sys.argv[1])
    voices = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(voices)
    voices.build(out)
    lengths = json.load(open(os.path.join(out, "voice_lengths.json")))
    voiced = json.load(open(os.path.join(out, "voice_voiced.json")))
    mouths = json.load(open(os.path.join(out, "voice_mouths.json")))

    problems = []
    def expect(ok, what):
        if not ok:
            problems.append(what)
    expect(abs(lengths["voice_guide_0_th"] - 2.0) < 0.01, "Thai clip length %s" % lengths["voice_guide_0_th"])
    expect(abs(lengths["voice_guide_0_en"] - 1.5) < 0.02, "Ogg clip length %s" % lengths["voice_guide_0_en"])
    expect(voices.talk_end(lengths["voice_guide_0_th"]) == 2.5, "talk end of the Thai clip")
    expect(voiced["voice_guide_0_th"] and voiced["voice_guide_0_en"], "recorded clips count as voices")
    expect(os.path.isfile(os.path.join(out, "voice_guide_0_th.wav")), "Thai clip not copied")
    expect(os.path.isfile(os.path.join(out, "voice_guide_0_en.ogg")), "Ogg clip not copied")
    expect(not os.path.exists(os.path.join(out, "voice_guide_0_en.wav")), "a spoken voice beside the Ogg")
    shapes = [s for _, s in mouths["voice_guide_0_th"]]
    expect(shapes.count("open") >= 5 and shapes.count("rest") >= 5, "the envelope mouth: %s" % shapes)
    expect(not voiced["voice_guide_3_th"] and voiced["voice_guide_3_en"], "guide 3 keeps its voices")
    expect(os.path.isfile(os.path.join(out, "voice_guide_3_en.wav")), "guide 3's English voice")
    expect(not os.path.exists(os.path.join(out, "voice_guide_3_th.wav")), "a synthetic Thai voice")
    for p in problems:
        print(p, file=sys.stderr)
    sys.exit(1 if problems else 0)
