"""The province's server end to end, with the app and a browser:

    end_to_end.py TOURGUIDE SERVER MAKE_PACK CONTENT ASSETS MAP WORK

The server runs on a small built pack; the app's map (the headless runner) is pointed at it
and sends a survey from its panel; a staff member signs in on /staff in headless Chromium (a
wrong password refused and slowed, a change without its CSRF token refused), approves the
record into a new site with a new radius and publishes; the app started again shows the new
pin. Exit 77 (skipped) without chromium-headless-shell.
"""
import shutil
import subprocess
import sys
import time
from pathlib import Path

here = Path(__file__).parent
sys.path.insert(0, str(here))
sys.path.insert(0, str(here.parent / "web"))
from devtools_pipe import Browser  # noqa: E402
from server_process import Checks, Server, add_staff  # noqa: E402

PASSWORD = "staff password 1"
check = Checks()


def run_app(tourguide, script, data, server, content, assets, map_pack):
    base = server.base
    done = subprocess.run(
        [tourguide, "--headless", "--script", str(here / script), "--data-dir", str(data),
         "--content", str(content), "--assets", str(assets), "--map-pack", str(map_pack),
         "--set", f"2:LoadDataLocation.pathMainpoint={base}/points/mainpoint.txt",
         "--set", f"2:LoadDataLocation.pathEnvipoint={base}/points/envipoint.txt",
         "--set", f"2:LocationManager.serverBaseAddress={base}"],
        capture_output=True, text=True, timeout=180)
    ok = check(f"the app's {script}", done.returncode == 0,
               (done.stdout + done.stderr)[-3000:])
    return ok


def js_text(value):
    return "'" + value.replace("\\", "\\\\").replace("'", "\\'") + "'"


def staff_page(page, server, out):
    page.navigate(server.base + "/staff")
    page.wait_for("!document.getElementById('signin').hidden", 20)
    fill = ("(function(name, password) {"
            " document.getElementById('signin-name').value = name;"
            " document.getElementById('signin-password').value = password;"
            " document.getElementById('signin-button').click(); })")
    started = time.monotonic()
    page.eval(f"{fill}('anna', 'a wrong password')")
    page.wait_for("document.getElementById('signin-error').textContent !== ''", 20)
    waited = time.monotonic() - started
    error = page.eval("document.getElementById('signin-error').textContent")
    check("a wrong password is refused, after a second", error == "Wrong name or password" and
          waited >= 1.0, f"{error!r} after {waited:.2f} s")
    check("and no session is made", page.eval("document.getElementById('review').hidden"))
    page.eval(f"{fill}('anna', {js_text(PASSWORD)})")
    page.wait_for("!document.getElementById('review').hidden", 20)
    page.wait_for("document.querySelectorAll('#records tbody tr').length === 1", 20)
    row = page.eval("document.querySelector('#records tbody tr').textContent")
    check("the pending record is listed with its Thai name", "ศาลา Sala" in row, row)
    check("and shown on the map", page.eval(
        "document.querySelectorAll('#map path.leaflet-interactive').length") >= 14)
    # A change without its token, as another site's page would send it.
    status = page.eval("fetch('/staff/api/records/1/reject', {method: 'POST', credentials: "
                       "'same-origin', headers: {'Content-Type': 'application/json'}, body: '{}'})"
                       ".then(r => r.status)")
    check("a change without its CSRF token is refused", status == 403, status)
    page.eval("document.querySelector('#records tbody tr').click()")
    page.wait_for("!document.getElementById('editor').hidden", 10)
    page.eval("document.getElementById('edit-radius').value = '0.04'")
    check("the record's list is offered as the new site's",
          page.eval("document.getElementById('edit-site').value") == "new:mainpoint")
    page.screenshot(save_as=str(out / "staff-review.png"))
    page.eval("document.getElementById('approve').click()")
    page.wait_for("document.getElementById('message').textContent.includes('approved')", 20)
    page.wait_for("document.querySelectorAll('#records tbody tr').length === 0", 20)
    page.eval("document.getElementById('publish').click()")
    page.wait_for("document.getElementById('message').textContent === 'Published version 2'", 20)
    check("approved and published", True)
    page.screenshot(save_as=str(out / "staff-published.png"))


def main():
    tourguide, exe, make_pack, content, assets, map_pack, work = sys.argv[1:8]
    chromium = next((shutil.which(c) for c in ["chromium-headless-shell", "chromium"]
                     if shutil.which(c)), None)
    if chromium is None:
        print("skip: no chromium-headless-shell (tools/install-deps --browser)")
        return 77
    work = Path(work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    pack = work / "pack"
    args = [sys.executable, make_pack, str(pack), "--content", content, "--assets", assets]
    if Path(map_pack, "province.mbtiles").exists():
        args += ["--map", map_pack]
    subprocess.run(args, check=True)
    database = work / "server.sqlite"
    add_staff(exe, pack, database, "anna", PASSWORD)
    checked = subprocess.run([exe, "--check", "--province", str(pack), "--database", str(database)],
                             capture_output=True, text=True)
    check("--check finds the pack and the database good", checked.returncode == 0,
          checked.stdout + checked.stderr)
    server = Server(exe, pack, database)
    browser = None
    try:
        data = work / "app-data"
        if run_app(tourguide, "survey_from_app.script", data, server, pack / "content",
                   pack / "assets", pack / "map"):
            browser = Browser(chromium, ["--window-size=1280,800"])
            page = browser.new_page()
            page.send("Emulation.setDeviceMetricsOverride",
                      {"width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False})
            staff_page(page, server, work)
            run_app(tourguide, "pin_on_the_map.script", data, server, pack / "content",
                    pack / "assets", pack / "map")
    except Exception as e:  # a protocol time-out names what was waited for
        check("the walk", False, repr(e))
    finally:
        if browser:
            browser.close()
        server.stop()
    if check.failed:
        print(server.log[-3000:])
    return check.summary()


if __name__ == "__main__":
    sys.exit(main())
