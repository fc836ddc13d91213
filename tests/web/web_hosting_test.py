#!/usr/bin/python3
"""The page on any static host: `python3 -m http.server`, which sends no Cache-Control and no
compression, as many hosts serve files; scripts/serve-web.py, which compresses; and one that sends
the gzipped files with Content-Encoding: gzip. Every one gives the native game, whether or not the
browser can unpack the gzipped program itself, and a returning player gets a new build within two
visits, however long the browser may guess the old files stay fresh.

    web_hosting_test.py MRVOSK WEB_DIR GOLDEN_DIR
"""
import io
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from page_harness import (HarnessError, PageHandler, PageWatching, copy_page,  # noqa: E402
                          start_chromium, start_server)

MRVOSK, WEB_DIR, GOLDEN_DIR = sys.argv[1:4]
del sys.argv[1:4]

CALENDAR = 1000
A_MONTH_S = 30 * 24 * 3600


class PlainServer:
    """`python3 -m http.server` on a free local port, serving `folder`."""

    def __init__(self, folder):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        self.process = subprocess.Popen(
            [sys.executable, "-m", "http.server", "--bind", "127.0.0.1", str(self.port)],
            cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.url = f"http://127.0.0.1:{self.port}/"
        deadline = time.monotonic() + 60
        while True:
            try:
                urllib.request.urlopen(self.url + "index.html", timeout=1).close()
                return
            except OSError:
                if time.monotonic() > deadline:
                    self.stop()
                    raise HarnessError("python3 -m http.server did not start") from None
                time.sleep(0.05)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class GzipAsEncodingHandler(PageHandler):
    """A server that sends a .gz file as the file it holds, with Content-Encoding: gzip."""

    def send_head(self):
        path = self.translate_path(self.path)
        if not path.endswith(".gz") or not os.path.isfile(path):
            return super().send_head()
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path[:-3]))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return io.BytesIO(body)


def build_of(site):
    """The build's version, as index.html asks for its files under it."""
    with open(os.path.join(site, "index.html")) as f:
        return re.search(r"\?v=([0-9a-f]{16})", f.read()).group(1)


def make_old(site):
    """Files as a build of a month ago has them: a browser guesses them fresh for days."""
    then = time.time() - A_MONTH_S
    for name in os.listdir(site):
        os.utime(os.path.join(site, name), (then, then))


def rebuild(site, build):
    """A new build in place: every file that names the build names a new one (the program's
    bytes may stay: its version covers the page's modules too), written now."""
    with open(os.path.join(site, "sw.js")) as f:
        cache = re.search(r"'(mrvosk-[0-9a-f]{16})'", f.read()).group(1)
    for name in os.listdir(site):
        if not name.endswith((".html", ".js")) or name == "mrvosk.js":
            continue
        path = os.path.join(site, name)
        with open(path) as f:
            text = f.read()
        with open(path, "w") as f:
            f.write(text.replace(build, "0123456789abcdef").replace(cache, "mrvosk-fedcba9876543210"))
    return "0123456789abcdef"


class HostingTest(PageWatching, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="mrvosk-hosting-")
        try:
            cls.browser = start_chromium(os.path.join(cls.work, "profile"), logging=True)
        except HarnessError as error:
            sys.exit(f"web_hosting_test: {error}")

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.work, ignore_errors=True)

    def tearDown(self):
        faults = [entry for entry in self.browser.get_log("browser")
                  if entry["level"] in ("SEVERE", "WARNING")]
        self.assertEqual(faults, [], "the browser's console")

    def serve(self, name):
        site = os.path.join(self.work, name)
        copy_page(WEB_DIR, site)
        server = PlainServer(site)
        self.addCleanup(server.stop)
        return site, server

    def page_build(self):
        return self.browser.execute_script("return mrvosk.version")

    def program_fetched(self):
        """The program's files the page asked for, by name, and whether it asked for each only
        after its first text was on the screen."""
        fetched = self.browser.execute_script("""
            const painted = performance.getEntriesByName('first-contentful-paint')[0];
            return performance.getEntriesByType('resource').map(e => [
                new URL(e.name).pathname.slice(1),
                painted !== undefined && e.startTime >= painted.startTime]);""")
        return sorted((name, after) for name, after in fetched if name.startswith("mrvosk."))

    def test_every_host_gives_the_native_game_packed_or_plain(self):
        site = os.path.join(self.work, "hosts")
        copy_page(WEB_DIR, site)
        shutil.copy(os.path.join(GOLDEN_DIR, "walk_and_pan.keys"), os.path.join(site, "scripts"))
        native = subprocess.run([MRVOSK, "--headless", "--time", str(CALENDAR), "--keys",
                                 "scripts/walk_and_pan.keys", "--trace", "native.jsonl"],
                                cwd=site, capture_output=True, text=True, timeout=300)
        self.assertEqual(native.returncode, 0, native.stderr)
        with open(os.path.join(site, "native.jsonl")) as f:
            native_trace = f.read()
        os.remove(os.path.join(site, "native.jsonl"))
        plain = PlainServer(site)
        self.addCleanup(plain.stop)
        harness = start_server(site)
        self.addCleanup(harness.stop)
        encoding = start_server(site, handler=GzipAsEncodingHandler)
        self.addCleanup(encoding.stop)
        # Always after the page's first paint, which so never waits for the program's bytes.
        packed = [("mrvosk.js.gz", True), ("mrvosk.wasm.gz", True)]
        hosts = [("python3 -m http.server", plain, True, packed),
                 ("serve-web.py", harness, True, packed),
                 ("gzip as Content-Encoding", encoding, True, packed),
                 ("a browser that cannot unpack", plain, False,
                  [("mrvosk.js", True), ("mrvosk.wasm", True)])]
        for name, server, can_unpack, fetched in hosts:
            with self.subTest(host=name):
                hide = self.browser.execute_cdp_cmd(
                    "Page.addScriptToEvaluateOnNewDocument",
                    {"source": "" if can_unpack else "delete window.DecompressionStream;"})
                # Each host once with nothing kept from the last: its own origin, no worker.
                self.browser.get(f"{server.url}index.html?time={CALENDAR}&fast=1&trace=1"
                                 "&keys=scripts/walk_and_pan.keys")
                self.wait_for(lambda s: s["state"] in ("ended", "failed"))
                self.browser.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                             {"identifier": hide["identifier"]})
                self.assertEqual(self.status()["state"], "ended", self.status())
                self.assertEqual(self.program_fetched(), fetched)
                self.assertEqual(self.page_trace(), native_trace)

    def test_a_new_build_reaches_a_returning_player_within_two_visits(self):
        site, server = self.serve("update")
        make_old(site)
        old = build_of(site)
        # The player comes back by opening the page again, which a browser's Reload does not do:
        # that asks the server for the page itself whatever its cache holds.
        visit = lambda: self.browser.get(f"{server.url}index.html?time={CALENDAR}")
        visit()
        self.wait_for(lambda s: s["state"] == "running")
        self.wait_for(lambda s: self.browser.execute_script(
            "return !!navigator.serviceWorker.controller"))
        visit()  # a second visit: everything is in the browser now
        self.wait_for(lambda s: s["state"] == "running")
        self.assertEqual(self.page_build(), old)
        new = rebuild(site, old)
        builds = []
        for _ in range(2):
            visit()
            self.wait_for(lambda s: s["state"] == "running" and s["retrace"] > 10)
            builds.append(self.page_build())
        self.assertEqual(builds[-1], new, f"the builds the reloads showed: {builds}")
        # And the copy for offline play is the new build's alone.
        self.wait_for(lambda s: self.browser.execute_async_script(
            "caches.keys().then(arguments[0])") == ["mrvosk-fedcba9876543210"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
