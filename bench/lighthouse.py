#!/usr/bin/python3
"""Lighthouse runs of the built page, on the page's own server and on a plain static one.

    bench/lighthouse.py WEB_DIR [RUNS] [--desktop] [--keep DIR]

Serves WEB_DIR twice, as scripts/serve-web.py does (gzip, cache headers) and as
`python3 -m http.server` does (no compression, no Cache-Control), and runs Lighthouse RUNS times
(default 5) on each, mobile unless --desktop, each run in a new browser profile: nothing cached,
no service worker. Prints every run's four scores, its paints, blocking time, speed index and
layout shift, and the longest tasks on the main thread, then the lowest and highest performance
score of each server. --keep DIR leaves the JSON reports there.

Lighthouse comes from npm, at the version the page's targets are set for, in a scratch folder:
    mkdir -p /tmp/lighthouse && npm --prefix /tmp/lighthouse i -E lighthouse@12.2.3
and LIGHTHOUSE names that folder (default /tmp/lighthouse). The browser is Debian's chromium
(CHROME_PATH, default /usr/bin/chromium).
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from page_harness import start_server  # noqa: E402

CATEGORIES = ["performance", "accessibility", "best-practices", "seo"]
METRICS = [("first paint", "first-contentful-paint", 1000, "s"),
           ("largest paint", "largest-contentful-paint", 1000, "s"),
           ("blocking", "total-blocking-time", 1, "ms"),
           ("speed index", "speed-index", 1000, "s"),
           ("layout shift", "cumulative-layout-shift", 1, "")]


def usage(message):
    sys.exit(f"lighthouse.py: {message}\nusage: bench/lighthouse.py WEB_DIR [RUNS] [--desktop] "
             "[--keep DIR]")


def read_arguments(argv):
    options = {"runs": 5, "desktop": False, "keep": None}
    positional = []
    args = iter(argv)
    for arg in args:
        if arg == "--desktop":
            options["desktop"] = True
        elif arg == "--keep":
            options["keep"] = next(args, None) or usage("--keep needs a folder")
        elif arg.startswith("-"):
            usage(f"unknown option '{arg}'")
        else:
            positional.append(arg)
    if not 1 <= len(positional) <= 2:
        usage("expected the built page's folder and at most a number of runs")
    options["web_dir"] = positional[0]
    if not os.path.isfile(os.path.join(options["web_dir"], "index.html")):
        usage(f"no built page in '{options['web_dir']}' (scripts/build-web.sh builds it)")
    if len(positional) == 2:
        if not positional[1].isdigit() or int(positional[1]) < 1:
            usage(f"the number of runs must be a whole number from 1, got '{positional[1]}'")
        options["runs"] = int(positional[1])
    return options


def lighthouse_cli():
    folder = os.environ.get("LIGHTHOUSE", "/tmp/lighthouse")
    cli = os.path.join(folder, "node_modules", "lighthouse", "cli", "index.js")
    if not os.path.isfile(cli):
        sys.exit(f"lighthouse.py: no Lighthouse in '{folder}' (mkdir -p {folder} && "
                 f"npm --prefix {folder} i -E lighthouse@12.2.3, or LIGHTHOUSE=FOLDER)")
    return cli


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PlainServer:
    """`python3 -m http.server` itself, as a host that sends files as they are."""

    def __init__(self, directory):
        self.port = free_port()
        self.process = subprocess.Popen(
            [sys.executable, "-m", "http.server", "--bind", "127.0.0.1", str(self.port),
             "--directory", directory], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.url = f"http://127.0.0.1:{self.port}/"
        for _ in range(200):
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.05)
        self.stop()
        sys.exit("lighthouse.py: python3 -m http.server did not start")

    def stop(self):
        self.process.terminate()
        self.process.wait()


def run_lighthouse(cli, url, report, desktop):
    command = ["node", cli, url, "--output=json", f"--output-path={report}", "--quiet",
               f"--only-categories={','.join(CATEGORIES)}",
               "--chrome-flags=--headless=new --no-sandbox --disable-gpu"]
    if desktop:
        command.append("--preset=desktop")
    environment = {**os.environ, "CHROME_PATH": os.environ.get("CHROME_PATH", "/usr/bin/chromium")}
    done = subprocess.run(command, env=environment, capture_output=True, text=True)
    if done.returncode != 0 or not os.path.isfile(report):
        lines = (done.stderr or done.stdout).strip().splitlines() or ["no output"]
        sys.exit(f"lighthouse.py: Lighthouse failed on {url}: {lines[-1]}")
    with open(report) as f:
        return json.load(f)


def summary(result):
    scores = [round(100 * (result["categories"][name]["score"] or 0)) for name in CATEGORIES]
    audits = result["audits"]
    figures = []
    for label, audit, scale, unit in METRICS:
        value = audits[audit]["numericValue"] / scale
        figures.append(f"{label} {value:.2f}{unit}" if unit != "ms" else f"{label} {value:.0f}ms")
    tasks = audits.get("long-tasks", {}).get("details", {}).get("items", [])
    longest = sorted(tasks, key=lambda task: -task["duration"])[:3]
    long_tasks = ", ".join(f"{task['duration']:.0f}ms at {task['startTime']:.0f} "
                           f"({os.path.basename(task['url']).split('?')[0] or task['url']})"
                           for task in longest)
    return scores, f"{'/'.join(map(str, scores))}; {', '.join(figures)}; long tasks: " \
                   f"{long_tasks or 'none'}"


def main():
    options = read_arguments(sys.argv[1:])
    cli = lighthouse_cli()
    work = tempfile.mkdtemp(prefix="mrvosk-lighthouse-")
    keep = options["keep"]
    if keep:
        os.makedirs(keep, exist_ok=True)
    servers = [("serve-web.py", start_server(options["web_dir"])),
               ("python3 -m http.server", PlainServer(options["web_dir"]))]
    form = "desktop" if options["desktop"] else "mobile"
    print(f"Lighthouse {form}, {options['runs']} runs a server; scores performance/"
          f"accessibility/best practices/SEO")
    lowest = {}
    try:
        for name, server in servers:
            performance = []
            for run in range(1, options["runs"] + 1):
                tag = f"{'plain' if server.__class__ is PlainServer else 'page'}-{form}-{run}"
                report = os.path.join(keep or work, f"{tag}.json")
                scores, line = summary(run_lighthouse(cli, server.url, report,
                                                      options["desktop"]))
                performance.append(scores[0])
                print(f"{name}, run {run}: {line}", flush=True)
            lowest[name] = performance
        for name, performance in lowest.items():
            print(f"{name}: performance {', '.join(map(str, performance))} "
                  f"(lowest {min(performance)}, highest {max(performance)})")
    finally:
        for _, server in servers:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)


main()
