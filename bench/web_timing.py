#!/usr/bin/python3
"""Timing runs of the page in headless Chromium, against the native headless program.

    bench/web_timing.py MRVOSK WEB_DIR [RETRACES]

Prints: the size of WEB_DIR; the time from opening the page to the title screen, at full speed
and on a slow 4G line with nothing cached; the speed of fast=1 against the native program on the
same long key script; and, paced, the CPU the browser spends per second of play (every Chromium
process of the session, from /proc) beside a bare page that draws as many pictures, with the
display frames between one picture and the next.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from page_harness import HarnessError, start_chromium, start_server  # noqa: E402

MRVOSK, WEB_DIR = sys.argv[1:3]
RETRACES = int(sys.argv[3]) if len(sys.argv) > 3 else 30000
CALENDAR = 1000


def long_walk(retraces):
    """Title, level, then ghost mode and a walk round a square until Esc at `retraces`."""
    lines = ["20 down Space", "23 up Space", "60 down Space", "63 up Space",
             "100 down N", "103 up N"]
    directions = ["D", "S", "A", "W"]
    at, turn = 200, 0
    while at + 150 < retraces - 10:
        key = directions[turn % 4]
        lines += [f"{at} down {key}", f"{at + 140} up {key}"]
        at, turn = at + 150, turn + 1
    lines += [f"{retraces - 5} down Esc", f"{retraces - 2} up Esc"]
    return "\n".join(lines) + "\n"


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


SLOW_4G = {"offline": False, "latency": 562.5, "downloadThroughput": 1474.56 * 1024 / 8,
           "uploadThroughput": 675 * 1024 / 8}
NO_THROTTLING = {"offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1}

# A canvas like the page's (size and scaling) that puts a new 320 x 200 picture up @RATE@ times a
# second, on the display frame after it is due, and does nothing else.
BARE_PAGE = """<!doctype html><html><body style="margin:0;background:#000">
<canvas id="picture" width="320" height="200"
        style="width:@WIDTH@px;height:@HEIGHT@px;image-rendering:@SCALING@"></canvas>
<script>
const context = document.getElementById('picture').getContext('2d', {alpha: false});
const frame = context.createImageData(320, 200);
const words = new Uint32Array(frame.data.buffer);
let next = performance.now(), count = 0;
function tick() {
  for (let i = 0; i < words.length; ++i) words[i] = 0xff000000 | (i * 2654435761 + count * 40503);
  count++;
  requestAnimationFrame(() => context.putImageData(frame, 0, 0));
  next += 1000 / @RATE@;
  setTimeout(tick, Math.max(0, next - performance.now()));
}
tick();
</script></body></html>"""

# Counts the pictures put on the canvas and the display frames between them.
WATCH_PICTURES = """
    const context = document.getElementById('picture').getContext('2d');
    const put = context.putImageData.bind(context);
    window.shownAt = [];
    context.putImageData = (...args) => { shownAt.push(document.timeline.currentTime); put(...args); };
    window.frameTimes = [];
    requestAnimationFrame(function frame(time) { frameTimes.push(time); requestAnimationFrame(frame); });"""


def time_to_title(browser, title_retrace):
    """From the start of navigation to the first frame of the title."""
    return browser.execute_async_script(f"""
        const done = arguments[0];
        (function look() {{
          if (window.mrvosk && mrvosk.retrace >= {title_retrace}) done(performance.now());
          else requestAnimationFrame(look);
        }})();""")


def paced_run(browser, profile, url, settle_s=5, seconds=20):
    browser.get(url)
    time.sleep(settle_s)
    browser.execute_script(WATCH_PICTURES)
    browser.execute_cdp_cmd("Performance.enable", {})
    metrics = lambda: {m["name"]: m["value"] for m in
                       browser.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]}
    retraces = lambda: browser.execute_script("return window.mrvosk ? mrvosk.retrace : 0")
    before = metrics()
    cpu_start, wall_start = cpu_seconds_of(profile), time.perf_counter()
    retrace_start = retraces()
    time.sleep(seconds)
    cpu = cpu_seconds_of(profile) - cpu_start
    wall = time.perf_counter() - wall_start
    after = metrics()
    shown, frames = browser.execute_script("return [shownAt, frameTimes];")
    deltas = sorted(b - a for a, b in zip(frames, frames[1:]))
    frame_ms = deltas[len(deltas) // 2]
    gaps = {}
    for a, b in zip(shown, shown[1:]):
        frames_apart = round((b - a) / frame_ms)
        gaps[frames_apart] = gaps.get(frames_apart, 0) + 1
    share = lambda name: (after[name] - before[name]) / wall
    return {"wall": wall, "cpu": cpu / wall, "retraces": retraces() - retrace_start,
            "pictures": len(shown), "gaps": gaps, "frame_ms": frame_ms,
            "script": share("ScriptDuration"), "tasks": share("TaskDuration")}


def main():
    work = tempfile.mkdtemp(prefix="mrvosk-web-timing-")
    site = os.path.join(work, "site")
    shutil.copytree(WEB_DIR, site)
    size = sum(os.path.getsize(os.path.join(site, f)) for f in os.listdir(site))
    print(f"build/web: {size} bytes ({', '.join(sorted(os.listdir(site)))})")
    with open(os.path.join(site, "walk.keys"), "w") as f:
        f.write(long_walk(RETRACES))

    # The first retrace that shows the whole title picture.
    shots = os.path.join(work, "shots")
    os.makedirs(shots)
    args = [a for r in range(1, 61) for a in ("--shot", f"{r}:{shots}/{r}.png")]
    subprocess.run([MRVOSK, "--headless", "--time", str(CALENDAR), "--max-retraces", "61",
                    *args], capture_output=True)
    final = open(f"{shots}/60.png", "rb").read()
    title_retrace = next(r for r in range(1, 61) if open(f"{shots}/{r}.png", "rb").read() == final)

    native = []
    for _ in range(3):
        start = time.perf_counter()
        subprocess.run([MRVOSK, "--headless", "--time", str(CALENDAR), "--keys",
                        os.path.join(site, "walk.keys")], check=True, capture_output=True)
        native.append(time.perf_counter() - start)

    server = start_server(site)
    base = server.url + "index.html"
    profile = os.path.join(work, "profile")
    try:
        browser = start_chromium(profile)
    except HarnessError as error:
        sys.exit(f"web_timing.py: {error}")
    try:
        # Opening to title: from the start of navigation to the first frame of the title.
        opened = []
        for _ in range(3):
            browser.get(base)
            opened.append(time_to_title(browser, title_retrace))
        print(f"open to title (retrace {title_retrace}): best {min(opened):.0f} ms, "
              f"runs {', '.join(f'{t:.0f}' for t in opened)} ms")

        fast = []
        for _ in range(3):
            browser.get(base + f"?time={CALENDAR}&keys=walk.keys&fast=1")
            while browser.execute_script("return window.mrvosk ? mrvosk.state : 'loading'") \
                    == "loading":
                time.sleep(0.001)
            start = time.perf_counter()
            while browser.execute_script("return mrvosk.state") == "running":
                time.sleep(0.005)
            fast.append(time.perf_counter() - start)
            assert browser.execute_script("return mrvosk.state") == "ended"
        ratio = min(native) / min(fast)
        print(f"{RETRACES} retraces: native headless best {min(native):.3f} s "
              f"({RETRACES / min(native):.0f} retraces/s), page fast=1 best {min(fast):.3f} s "
              f"({RETRACES / min(fast):.0f} retraces/s): {ratio:.0%} of native")

        # Paced: 20 s of walking, after 5 s to settle, and beside it a bare page that only draws
        # as many 320 x 200 pictures a second on a canvas of the same size. The page's own work
        # is the script time of the page's thread (the machine, the game, the page's JavaScript),
        # from the DevTools performance metrics; the whole browser's is the CPU of all its
        # processes, which also paint and composite the canvas (in software here: no GPU).
        game = paced_run(browser, profile, base + f"?time={CALENDAR}&keys=walk.keys")
        width, height, scaling = browser.execute_script(
            "const c = document.getElementById('picture'), b = c.getBoundingClientRect();"
            "return [b.width, b.height, getComputedStyle(c).imageRendering];")
        with open(os.path.join(site, "bare.html"), "w") as f:
            f.write(BARE_PAGE.replace("@RATE@", f"{game['pictures'] / game['wall']:.3f}")
                    .replace("@WIDTH@", f"{width}").replace("@HEIGHT@", f"{height}")
                    .replace("@SCALING@", scaling))
        bare = paced_run(browser, profile, server.url + "bare.html")
        for name, run in (("page", game), ("bare page", bare)):
            gaps = ", ".join(f"{frames}: {count}" for frames, count in sorted(run["gaps"].items()))
            print(f"paced {name}: {run['retraces'] / run['wall']:.2f} retraces/s, "
                  f"{run['pictures'] / run['wall']:.2f} pictures/s; the page's thread: script "
                  f"{run['script']:.1%}, all its tasks {run['tasks']:.1%} of one core; Chromium, "
                  f"all its processes: {run['cpu']:.1%} of one core; display frames between "
                  f"pictures ({run['frame_ms']:.2f} ms each) {{{gaps}}}")
        print(f"paced CPU, page against bare page ({width:.0f} x {height:.0f} px, "
              f"{scaling}): {game['cpu'] / bare['cpu']:.2f} times")

        # Opening on a slow 4G line (Lighthouse's mobile profile as DevTools applies it), with
        # nothing cached: a new origin, so no HTTP cache and no service worker.
        slow = []
        for _ in range(3):
            cold = start_server(site)
            browser.execute_cdp_cmd("Network.enable", {})
            browser.execute_cdp_cmd("Network.emulateNetworkConditions", SLOW_4G)
            browser.get(cold.url + "index.html")
            slow.append(time_to_title(browser, title_retrace))
            browser.execute_cdp_cmd("Network.emulateNetworkConditions", NO_THROTTLING)
            browser.get("about:blank")
            cold.stop()
        print(f"slow 4G, cold: open to title best {min(slow):.0f} ms, "
              f"runs {', '.join(f'{t:.0f}' for t in slow)} ms")
    finally:
        browser.quit()
        server.stop()
        shutil.rmtree(work, ignore_errors=True)


main()
