#!/usr/bin/python3
"""Takes the app's narrow screenshot (the manifest's, for the install dialogue on a phone) from
the built page in headless Chromium: a phone held upright, 390 x 844 CSS pixels, with the touch
controls under the picture, in the maze the README's pictures show (their calendar), played in
by two taps as a player on a phone does.

    scripts/page-screenshot.py [WEB_DIR [OUT.png]]    (default build/web and docs/phone.png)
"""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_harness import HarnessError, copy_page, start_chromium, start_server  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WIDTH, HEIGHT = 390, 844
# The README's pictures' calendar (scripts/readme-pictures.sh): a wanderer and disks in sight.
CALENDAR = 1228
TITLE, LEVEL, MAZE = 40, 150, 330  # retraces: the title up, the level screen, the maze settled
TIMEOUT_S = 120


def main():
    web = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "web")
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "docs", "phone.png")
    if not os.path.isfile(os.path.join(web, "index.html")):
        sys.exit(f"page-screenshot: no built page in {web} (scripts/build-web.sh makes it)")
    work = tempfile.mkdtemp(prefix="mrvosk-page-shot-")
    try:
        site = os.path.join(work, "site")
        copy_page(web, site)
        server = start_server(site)
        try:
            browser = start_chromium(os.path.join(work, "profile"))
        except HarnessError as error:
            server.stop()
            sys.exit(f"page-screenshot: {error}")
        try:
            shoot(browser, server.url, out)
        finally:
            browser.quit()
            server.stop()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def tap(browser, selector):
    box = browser.execute_script(
        f"const b = document.querySelector('{selector}').getBoundingClientRect();"
        "return [b.left + b.width / 2, b.top + b.height / 2];")
    point = {"x": box[0], "y": box[1], "id": 0, "radiusX": 4, "radiusY": 4}
    browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart",
                                                         "touchPoints": [point]})
    time.sleep(0.1)
    browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def wait_retrace(browser, retrace):
    deadline = time.monotonic() + TIMEOUT_S
    while browser.execute_script("return window.mrvosk ? mrvosk.retrace : 0") < retrace:
        if time.monotonic() > deadline:
            sys.exit(f"page-screenshot: the page did not get to retrace {retrace}")
        time.sleep(0.05)


def shoot(browser, url, out):
    browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": True,
        "screenOrientation": {"type": "portraitPrimary", "angle": 0}})
    browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                            {"enabled": True, "maxTouchPoints": 5})
    browser.get(f"{url}index.html?time={CALENDAR}")
    # Played as a phone's player does: a tap leaves the title, another the level screen.
    wait_retrace(browser, TITLE)
    tap(browser, "#picture")
    wait_retrace(browser, LEVEL)
    tap(browser, "#picture")
    wait_retrace(browser, MAZE)
    temporary = out + ".new"
    with open(temporary, "wb") as f:
        f.write(browser.get_screenshot_as_png())
        f.flush()
        os.fsync(f.fileno())
    os.replace(temporary, out)


if __name__ == "__main__":
    main()
