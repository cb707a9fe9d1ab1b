"""Bad scene files through the executable: --check-content reports each at its field and exits
1, a launch with it as scene 0 exits 2 with the same line, and neither crashes. Then what the
scenes name and the catalogue declares: --check-content looks for every picture and glyph.

    bad_scenes.py TOURGUIDE WORKDIR
"""
import json
import shutil
import subprocess
import sys
from pathlib import Path


def nested(depth):
    return ('{"objects": [{"name": "Root"' + ', "children": [{"name": "C"' * depth +
            "}]" * depth + "}]}")


CASES = [
    ("number beyond the double range",
     '{"objects": [{"name": "Root", "components": [{"type": "Camera", "fieldOfView": 1e400}]}]}',
     "Root: Camera.fieldOfView: number 1e400 is beyond the range of a 64-bit float"),
    # 10,000 objects deep is 20,000 levels of JSON: refused by the parse already.
    ("deep nesting", nested(10000), "bad.json: invalid JSON: nested deeper than 1000 levels"),
    ("nesting deeper than the builder walks", nested(300),
     ": children: objects nested deeper than 200 levels"),
    ("wrong type",
     '{"objects": [{"name": "Root", "components": [{"type": "Camera", "enabled": "yes"}]}]}',
     "Root: Camera.enabled: expected true or false"),
]


# A scene that loads but names what is not there, and a catalogue of pictures not generated or
# broken.
NAMING = {
    "scene": {"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Pic", "components": [{"type": "Image", "sprite": "no_such_picture"}]},
        {"name": "Label", "components": [{"type": "Text", "text": "ok \u2603"}]}]}]},
    "catalogue": {"declared_only": {"size": [4, 4]}, "broken": {"size": [4, 4]}},
    "lines": [
        "bad.json: Canvas/Pic: Image.sprite: missing picture no_such_picture in ",
        "bad.json: Canvas/Pic: Image.sprite: picture no_such_picture is not declared in "
        "sprites/catalogue.json",
        "bad.json: Canvas/Label: Text.text: the font has no glyph for U+2603 in \"ok \u2603\"",
        "broken.png: broken picture: ",
        "sprites/catalogue.json: declared_only: no generated picture in ",
    ],
}


def check_naming(exe, work):
    content = work / "naming"
    shutil.rmtree(content, ignore_errors=True)
    (content / "scenes").mkdir(parents=True)
    (content / "sprites").mkdir()
    (content / "assets").mkdir()
    (content / "scenes" / "scenes.json").write_text(
        json.dumps({"build": [{"name": "Bad", "file": "bad.json"}]}))
    (content / "scenes" / "bad.json").write_text(json.dumps(NAMING["scene"]))
    (content / "sprites" / "catalogue.json").write_text(json.dumps(NAMING["catalogue"]))
    (content / "assets" / "broken.png").write_text("not a picture")
    done = subprocess.run([exe, "--check-content", "--content", str(content), "--assets",
                           str(content / "assets")], capture_output=True, text=True, timeout=60)
    missing = [line for line in NAMING["lines"] if line not in done.stdout]
    if done.returncode != 1 or missing:
        print(f"naming: exit {done.returncode} (expected 1); no line with {missing!r} in:\n"
              f"{done.stdout[-2000:]}")
        return 1
    return 0


def main():
    exe, work = sys.argv[1], Path(sys.argv[2])
    failures = check_naming(exe, work)
    for name, scene, line in CASES:
        content = work / name.replace(" ", "_")
        shutil.rmtree(content, ignore_errors=True)
        (content / "scenes").mkdir(parents=True)
        (content / "scenes" / "scenes.json").write_text(
            json.dumps({"build": [{"name": "Bad", "file": "bad.json"}]}))
        (content / "scenes" / "bad.json").write_text(scene)
        script = content / "frames.script"
        script.write_text("frames 1\n")
        runs = [
            ("--check-content", [exe, "--check-content", "--content", str(content)], 1),
            ("launch", [exe, "--headless", "--script", str(script), "--content", str(content),
                        "--data-dir", str(content / "data")], 2),
        ]
        for how, command, status in runs:
            done = subprocess.run(command, capture_output=True, text=True, timeout=60)
            said = done.stdout + done.stderr
            if done.returncode != status or line not in said:
                print(f"{name}, {how}: exit {done.returncode} (expected {status}); "
                      f"expected a line with {line!r} in:\n{said[-2000:]}")
                failures += 1
    print(f"{len(CASES)} bad scene files, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
