#!/usr/bin/python3
"""Timing runs of the page in headless Chromium, against the native headless program.

    bench/web_timing.py MRVOSK WEB_DIR [RETRACES]

Prints: the size of WEB_DIR; the time from opening the page to the title screen; the speed of
fast=1 against the native program on the same long key script; and, paced, the CPU the browser
spends per second of play (every Chromium process of the session, from /proc).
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
            opened.append(browser.execute_async_script(f"""
                const done = arguments[0];
                (function look() {{
                  if (window.mrvosk && mrvosk.retrace >= {title_retrace}) done(performance.now());
                  else requestAnimationFrame(look);
                }})();"""))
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

        # Paced: 20 s of walking, after 5 s to settle. The page's own work is the script time of
        # the page's thread (the machine, the game, the page's JavaScript), from the DevTools
        # performance metrics; the whole browser's is the CPU of all its processes, which also
        # paint and composite the canvas 60 times a second (in software here: no GPU).
        browser.get(base + f"?time={CALENDAR}&keys=walk.keys")
        time.sleep(5)
        browser.execute_cdp_cmd("Performance.enable", {})
        metrics = lambda: {m["name"]: m["value"] for m in
                           browser.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]}
        before = metrics()
        cpu_start, wall_start = cpu_seconds_of(profile), time.perf_counter()
        retrace_start = browser.execute_script("return mrvosk.retrace")
        time.sleep(20)
        cpu = cpu_seconds_of(profile) - cpu_start
        wall = time.perf_counter() - wall_start
        after = metrics()
        retraces = browser.execute_script("return mrvosk.retrace") - retrace_start
        share = lambda name: (after[name] - before[name]) / wall
        print(f"paced: {retraces / wall:.2f} retraces/s; the page's thread: script "
              f"{share('ScriptDuration'):.1%}, all its tasks {share('TaskDuration'):.1%} of one "
              f"core; Chromium, all its processes: {cpu / wall:.1%} of one core")
    finally:
        browser.quit()
        server.stop()
        shutil.rmtree(work, ignore_errors=True)


main()
