#!/usr/bin/env python3
"""The web app's figures in headless Chromium (SwiftShader WebGL2), beside the bare page.

    tests/web/chromium_bench.py [--site DIR] [--runs N] [--chromium PATH] [--runner PATH]

Each run is a fresh browser on a copy of the site (tools/build-web-site's output) whose viewer
panorama is an 8192x4096 JPEG, served on a loopback port compressed as a web host sends it. It
reads the page's own marks and the DevTools protocol:

- first frame: navigation to the app's tourguide-first-frame mark, beside the same page without
  the app (its first paint); launched: to tourguide-launched (the store read, the first scene's
  frame); the bytes the page took (sent compressed) before its first frame;
- the 8k panorama: from the tap on the menu's 360 button, at quality level 5 (the only one that
  shows it at full size), to the tourguide-panorama mark of the 8k one;
- frame interval while a finger turns the panorama: the median and the 95th percentile of the
  page's animation frames, beside the bare page's frames;
- memory with the 8k shown: the proportional set size of every process of the browser, the
  program's wasm memory and the page's JavaScript heap, beside the bare page's browser.

Medians over the runs are printed; the machine's load average is printed too, as the figures
are only as steady as the machine.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from chromium_test import (MENU_EN, ROOT, TIMING_PROBE, VIEWPORT, Layout, Server,  # noqa: E402
                           Session, find_chromium, settle)
from devtools_pipe import ProtocolError  # noqa: E402

BIG = (8192, 4096)

# Animation frames as the page gets them, for the frame interval.
FRAME_PROBE = """
(() => {
  const f = window.__tgFrames = {times: [], on: false};
  const tick = (t) => { if (f.on) f.times.push(t); requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
})();
"""


def big_panorama(work):
    """An 8192x4096 picture like a panorama (a sky over blotched ground), as a JPEG."""
    w, h = BIG
    ppm = work / "big.ppm"
    sky = bytearray()
    for x in range(w):
        sky += bytes((90 + (x * 7) % 40, 150, 230))
    ground_rows = []
    for k in range(16):
        row = bytearray()
        for x in range(w):
            n = ((x // 32) * 37 + k * 91 + (x // 8) * 13) % 64
            row += bytes((100 + n, 80 + n, 50 + n // 2))
        ground_rows.append(bytes(row))
    with open(ppm, "wb") as f:
        f.write(f"P6 {w} {h} 255\n".encode())
        for y in range(h):
            f.write(bytes(sky) if y < h // 2 else ground_rows[(y // 16) % 16])
    out = work / "big.jpg"
    subprocess.run(["cjpeg", "-quality", "90", "-outfile", str(out), str(ppm)], check=True)
    ppm.unlink()
    return out


def viewer_panorama(runner):
    """The panorama the menu's 360 button opens, asked of the native runner (an expectation
    that fails names what the sky shows)."""
    script = Path(tempfile.mkdtemp(prefix="tg-bench-")) / "viewer.script"
    script.write_text("\n".join(MENU_EN + ["press OnButtonStartVR", "frames 10",
                                           "expect skybox _Tex -"]) + "\n")
    out = subprocess.run([runner, "--headless", "--script", str(script), "--data-dir",
                          str(script.parent), "--camera", "test"], capture_output=True, text=True,
                         timeout=120)
    shutil.rmtree(script.parent, ignore_errors=True)
    for line in (out.stdout + out.stderr).splitlines():
        if "expected skybox _Tex -, found " in line:
            return line.rsplit("found ", 1)[1].strip()
    sys.exit(f"chromium_bench: the runner did not name the viewer's panorama: {out.stdout[-400:]}")


def bench_site(site, work, panorama, big):
    """The site with its files linked, not copied, and the viewer's panorama the 8k one."""
    copy = work / "site"
    shutil.copytree(site, copy, copy_function=os.link)
    target = copy / "assets" / f"{panorama}.jpg"
    target.unlink()
    shutil.copy(big, target)
    return copy


def pss_mb(root_pid):
    """The proportional set size of a process and all its descendants, in MB."""
    children = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
            ppid = int(stat.rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(ppid, []).append(int(entry.name))
    total, todo = 0, [root_pid]
    while todo:
        pid = todo.pop()
        todo += children.get(pid, [])
        try:
            for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    total += int(line.split()[1])
                    break
        except OSError:
            pass
    return total / 1024


def marks(page):
    return page.eval("Object.fromEntries(performance.getEntriesByType('mark')"
                     ".map(m => [m.name + (m.detail ? ':' + m.detail : ''), m.startTime]))")


def bytes_before(page, ms):
    """What the page took, as sent (compressed), before ms after navigation."""
    return page.eval(
        "performance.getEntriesByType('navigation').concat(performance.getEntriesByType("
        f"'resource')).filter(e => e.responseEnd <= {ms}).reduce((n, e) => n + e.transferSize, 0)"
    ) / 1e6


def frame_interval(page, turn):
    """The median and the 95th percentile of animation frame intervals while turn() runs."""
    page.eval("window.__tgFrames.times = []; window.__tgFrames.on = true")
    turn()
    times = page.eval("window.__tgFrames.on = false, window.__tgFrames.times")
    gaps = sorted(b - a for a, b in zip(times, times[1:]))
    if not gaps:
        return float("nan"), float("nan")
    return statistics.median(gaps), gaps[min(len(gaps) - 1, int(len(gaps) * 0.95))]


def drag(page, x0, y0, dx, seconds=2.5, steps=75):
    """A finger across the screen and back, as a visitor turns the panorama."""
    point = lambda x, y: {"x": x, "y": y, "radiusX": 4, "radiusY": 4, "force": 1, "id": 1}
    page.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point(x0, y0)]})
    for i in range(1, steps + 1):
        phase = i / steps
        x = x0 + dx * (phase * 2 if phase < 0.5 else 2 - phase * 2)
        page.send("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": [point(x, y0)]})
        time.sleep(seconds / steps)
    page.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def console_lines(s, since):
    """The page's console lines from events[since:] on."""
    lines = []
    for e in s.browser.events[since:]:
        if e.get("method") == "Runtime.consoleAPICalled":
            lines += [str(a.get("value", "")) for a in e["params"].get("args", [])]
    return lines


def tap_until(s, point, event, timeout=60):
    """A tap, then the app's frames until it records the platform event (its console says so)."""
    since = len(s.browser.events)
    s.page.tap(*point)
    deadline = time.monotonic() + timeout
    while not any(event in line for line in console_lines(s, since)):
        if time.monotonic() > deadline:
            raise ProtocolError(f"no '{event}' in {timeout} s after a tap at {point}")
        s.page.eval("1")
        time.sleep(0.1)


def one_run(chromium, site, layout, panorama, out):
    server = Server(site)
    figures = {}
    s = Session(chromium, server, out)
    try:
        s.page.send("Page.addScriptToEvaluateOnNewDocument", {"source": FRAME_PROBE})
        # The bare page first, so both navigations find the browser equally warm.
        s.page.navigate(s.base + "__blank.html")
        s.page.wait_for("window.__tgTiming.firstPaint !== null")
        figures["bare first paint ms"] = s.page.eval("window.__tgTiming.firstPaint")
        settle(1)
        figures["bare frame interval ms"], _ = frame_interval(s.page, lambda: time.sleep(2))
        figures["bare PSS MB"] = pss_mb(s.browser.proc.pid)

        s.launch()
        m = marks(s.page)
        first = m["tourguide-first-frame"]
        figures["first frame ms"] = first
        s.page.wait_for("performance.getEntriesByName('tourguide-launched').length > 0")
        figures["launched ms"] = marks(s.page)["tourguide-launched"]
        figures["bytes before first frame MB"] = bytes_before(s.page, first)
        figures["wasm MB"] = os.path.getsize(site / "tourguide-web.wasm") / 1e6

        # A first visit: past the tutorial, English, then quality level 5 with the camera
        # scene's quality button.
        s.start()
        settle(1)
        (skip,) = layout.where(["frames 1"], ["TutorialCanvas/ButtonSkip"])
        s.page.tap(*skip)
        settle(1.5)
        (english,) = layout.where(["frames 1", "press OnButtonSkip", "frames 8"],
                                  ["MainCanvas/PopupChangeLanguage/Panel/ButtonEnglish"])
        s.page.tap(*english)
        settle(1)
        (camera, vr) = layout.where(MENU_EN, ["MainCanvas/Base/ButtonCamera",
                                              "MainCanvas/Base/ButtonVR"])
        tap_until(s, camera, "event: scene ARScene")
        settle(1)
        ar = MENU_EN + ["press OnButtonOpen ARScene", "frames 5"]
        quality, back = layout.where(ar, ["MainCanvas/ButtonQuality", "MainCanvas/ButtonBack"])
        # Each press steps the level on (from the launch's 3), until it is 5.
        for _ in range(6):
            since = len(s.browser.events)
            tap_until(s, quality, "event: quality ")
            settle(1)
            if any("event: quality 5" in line for line in console_lines(s, since)):
                break
        tap_until(s, back, "event: scene 1")
        settle(1.5)
        tapped = s.page.eval("performance.now()")
        tap_until(s, vr, "event: scene 4")
        s.turn(landscape=True)
        name = f"tourguide-panorama:{panorama}"
        try:
            s.page.wait_for(f"performance.getEntriesByName('tourguide-panorama')"
                            f".some(m => m.detail === '{panorama}')", 120)
        except ProtocolError:
            print("\n".join(console_lines(s, 0)[-15:]), flush=True)
            raise
        figures["360 tap to the 8k shown ms"] = marks(s.page)[name] - tapped
        settle(1)
        # Past the viewer's tutorial: a finger on the middle of the landscape screen.
        step, = layout.where(MENU_EN + ["press OnButtonStartVR", "frames 10"],
                             ["CanvasTutorial/ButtonNextStep"], landscape=True)
        for _ in range(3):
            s.page.tap(*step)
            settle(0.5)
        w, h = VIEWPORT["height"], VIEWPORT["width"]
        median, p95 = frame_interval(s.page, lambda: drag(s.page, w * 0.3, h * 0.55, w * 0.4))
        figures["frame interval turning ms"] = median
        figures["frame interval turning p95 ms"] = p95
        settle(1)
        figures["PSS with the 8k MB"] = pss_mb(s.browser.proc.pid)
        figures["wasm memory MB"] = s.page.eval(
            "(typeof wasmMemory !== 'undefined' ? wasmMemory.buffer.byteLength : "
            "Module.HEAP8.length) / 1e6")
        figures["JS heap MB"] = s.page.send("Runtime.getHeapUsage")["usedSize"] / 1e6
        s.shot("bench-viewer")
    finally:
        s.close()
        server.stop()
    return figures


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--site", default=str(ROOT / "tourguide-web"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--chromium", default=None)
    ap.add_argument("--runner", default=str(ROOT / "build" / "release" / "app" / "tourguide"))
    ap.add_argument("--out", default=None, help="where the screenshots go")
    args = ap.parse_args()
    chromium = find_chromium(args.chromium)
    site = Path(args.site)
    if not (site / "index.html").is_file():
        sys.exit(f"chromium_bench: no site at {site} (tools/build-web-site)")
    if not shutil.which("cjpeg"):
        sys.exit("chromium_bench: needs cjpeg (libjpeg-turbo-progs) to write the 8k panorama")
    work = Path(tempfile.mkdtemp(prefix="tg-web-bench-"))
    out = Path(args.out) if args.out else work / "screenshots"
    out.mkdir(parents=True, exist_ok=True)
    try:
        layout = Layout(args.runner)
        panorama = viewer_panorama(args.runner)
        bench = bench_site(site, work, panorama, big_panorama(work))
        print(f"load average before: {os.getloadavg()[0]:.1f}; {args.runs} runs, the 8k as "
              f"{panorama}, a {VIEWPORT['width']}x{VIEWPORT['height']} phone", flush=True)
        runs = []
        for i in range(args.runs):
            try:
                runs.append(one_run(chromium, bench, layout, panorama, out))
            except ProtocolError as e:
                print(f"run {i + 1}: the browser did not answer: {e}", flush=True)
                continue
            print(f"run {i + 1}: " + ", ".join(f"{k} {v:.1f}" for k, v in runs[-1].items()),
                  flush=True)
        if not runs:
            sys.exit("chromium_bench: no run finished")
        print(f"medians of {len(runs)} runs (load average after: {os.getloadavg()[0]:.1f}):")
        for key in runs[0]:
            print(f"  {key:34s} {statistics.median(r[key] for r in runs):9.1f}")
        med = lambda k: statistics.median(r[k] for r in runs)
        print(f"  first frame / bare first paint     {med('first frame ms') / med('bare first paint ms'):9.2f}")
        print(f"  turning interval / bare interval   "
              f"{med('frame interval turning ms') / med('bare frame interval ms'):9.2f}")
        print(f"  PSS with the 8k / bare PSS         {med('PSS with the 8k MB') / med('bare PSS MB'):9.2f}")
    finally:
        if not args.out:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
