#!/usr/bin/python3
"""Key to photon in the page, in headless Chromium, for run-ahead 0 to 3 in one run.

    bench/page_key_to_photon.py WEB_DIR [PRESSES]

Each run opens the page with ahead=N, takes the game past the title and the level screen into
ghost mode and walks it to the middle of the map, then presses Up and Down in turn (DevTools key
events, which reach the page's own listener as a keyboard's do), each at a random phase of the
retrace while the picture stands still. A camera pan scrolls the whole maze, so the first picture
put on the canvas in which a quarter of two bands across it differs from the picture shown at the
key is the key's: the time from the keydown event to the start of the animation frame that put it
up. Last, the player walks round a square for 16 s while the CPU of every Chromium process and the
page thread's task time are taken. Prints the median, p10 and p90 of each run side by side.
"""
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from page_harness import HarnessError, start_chromium, start_server  # noqa: E402

WEB_DIR = sys.argv[1]
PRESSES = int(sys.argv[2]) if len(sys.argv) > 2 else 40
RETRACE_MS = 1000 / 70.086

# Times each picture the page puts on its canvas against the last keydown of a pan key.
WATCH = """
(() => {
  const context = document.getElementById('picture').getContext('2d');
  const put = context.putImageData.bind(context);
  const W = 320, ROWS = [58, 59, 60, 140, 141, 142];
  const band = (data) => {
    const words = new Uint32Array(data.buffer, data.byteOffset, data.length / 4);
    const out = new Uint32Array(ROWS.length * W);
    ROWS.forEach((row, i) => out.set(words.subarray(row * W, (row + 1) * W), i * W));
    return out;
  };
  window.photon = { last: null, before: null, keyAt: 0, results: [] };
  context.putImageData = (image, ...rest) => {
    put(image, ...rest);
    const now = band(image.data);
    if (photon.before !== null) {
      let changed = 0;
      for (let i = 0; i < now.length; ++i) changed += now[i] !== photon.before[i];
      if (changed >= now.length / 4) {
        photon.results.push(document.timeline.currentTime - photon.keyAt);
        photon.before = null;
      }
    }
    photon.last = now;
  };
  addEventListener('keydown', (event) => {
    if ((event.code === 'ArrowUp' || event.code === 'ArrowDown') && !event.repeat) {
      photon.keyAt = event.timeStamp;
      photon.before = photon.last;
    }
  }, { capture: true });
})();
"""

KEYS = {"Space": (" ", 32), "KeyN": ("n", 78), "KeyA": ("a", 65), "KeyW": ("w", 87),
        "KeyS": ("s", 83), "KeyD": ("d", 68), "ShiftLeft": ("Shift", 16),
        "ArrowUp": ("ArrowUp", 38), "ArrowDown": ("ArrowDown", 40), "Escape": ("Escape", 27)}


def key(browser, code, down):
    name, vk = KEYS[code]
    browser.execute_cdp_cmd("Input.dispatchKeyEvent", {
        "type": "keyDown" if down else "keyUp", "code": code, "key": name,
        "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk})


def hold(browser, codes, seconds):
    for code in codes:
        key(browser, code, True)
    time.sleep(seconds)
    for code in reversed(codes):
        key(browser, code, False)


def cpu_seconds_of(marker):
    """User + system CPU of every process whose command line contains `marker`."""
    ticks = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if marker.encode() not in f.read():
                    continue
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks += int(fields[11]) + int(fields[12])
        except OSError:
            continue
    return ticks / os.sysconf("SC_CLK_TCK")


def percentile(values, share):
    values = sorted(values)
    if not values:
        return float("nan")
    at = share * (len(values) - 1)
    low = int(at)
    high = min(low + 1, len(values) - 1)
    return values[low] + (values[high] - values[low]) * (at - low)


def measure(browser, profile, url, presses, rng):
    browser.get(url)
    while browser.execute_script("return window.mrvosk ? mrvosk.state : 'loading'") != "running":
        time.sleep(0.01)
    browser.execute_script(WATCH)
    time.sleep(2.5)
    hold(browser, ["Space"], 0.12)  # the title
    time.sleep(1.5)
    hold(browser, ["Space"], 0.12)  # the level screen
    time.sleep(2.5)                 # the camera's glide onto the player
    hold(browser, ["KeyN"], 0.12)   # ghost mode
    hold(browser, ["ShiftLeft", "KeyA", "KeyW"], 8)  # into the map's corner
    hold(browser, ["ShiftLeft", "KeyD", "KeyS"], 3.5)  # and back to its middle
    time.sleep(1.5)

    missed = 0
    for press in range(presses):
        time.sleep(rng.uniform(0.12, 0.22) + rng.uniform(0, RETRACE_MS / 1000))
        code = "ArrowUp" if press % 2 == 0 else "ArrowDown"
        seen = browser.execute_script("return photon.results.length")
        key(browser, code, True)
        deadline = time.monotonic() + 1
        while browser.execute_script("return photon.results.length") == seen:
            if time.monotonic() > deadline:
                missed += 1
                browser.execute_script("photon.before = null")
                break
            time.sleep(0.005)
        time.sleep(0.04)
        key(browser, code, False)
    latencies = browser.execute_script("return photon.results")

    browser.execute_cdp_cmd("Performance.enable", {})
    metrics = lambda: {m["name"]: m["value"] for m in
                       browser.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]}
    before, cpu_start, wall_start = metrics(), cpu_seconds_of(profile), time.perf_counter()
    for code in ("KeyD", "KeyS", "KeyA", "KeyW"):
        hold(browser, [code], 4)
    wall = time.perf_counter() - wall_start
    cpu = cpu_seconds_of(profile) - cpu_start
    after = metrics()
    hold(browser, ["Escape"], 0.12)
    return {"latencies": latencies, "missed": missed, "cpu": cpu / wall,
            "tasks": (after["TaskDuration"] - before["TaskDuration"]) / wall,
            "script": (after["ScriptDuration"] - before["ScriptDuration"]) / wall}


def main():
    work = tempfile.mkdtemp(prefix="mrvosk-page-photon-")
    site = os.path.join(work, "site")
    shutil.copytree(WEB_DIR, site)
    server = start_server(site)
    profile = os.path.join(work, "profile")
    try:
        browser = start_chromium(profile)
    except HarnessError as error:
        sys.exit(f"page_key_to_photon.py: {error}")
    rng = random.Random(2027)
    results = {}
    try:
        for ahead in range(4):
            results[ahead] = measure(browser, profile,
                                     server.url + f"index.html?time=1000&ahead={ahead}",
                                     PRESSES, rng)
    finally:
        browser.quit()
        server.stop()
        shutil.rmtree(work, ignore_errors=True)
    print(f"key to canvas in the page, {PRESSES} presses each (ms): median, p10, p90; walking CPU")
    for ahead, r in results.items():
        l = r["latencies"]
        print(f"run-ahead {ahead}: median {percentile(l, 0.5):.1f}, p10 {percentile(l, 0.1):.1f}, "
              f"p90 {percentile(l, 0.9):.1f} ({len(l)} presses, {r['missed']} missed); walking: "
              f"Chromium {r['cpu']:.1%} of a core, the page's thread {r['tasks']:.1%} "
              f"(script {r['script']:.1%})")
    base = results[0]["cpu"]
    for ahead in (1, 2, 3):
        print(f"run-ahead {ahead} against 0: {results[ahead]['cpu'] / base:.2f} times the CPU")


main()
