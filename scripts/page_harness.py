"""The page's harness, one for everything that serves the built page or opens it in a browser:
scripts/serve-web.py, the page tests (tests/web/) and the timing run (bench/web_timing.py).

- `start_server(folder)` serves a folder on a free local port from a thread, as a static web
  server should serve the page: `.wasm` as application/wasm, gzip where the browser takes it,
  and cache headers (a file asked for with `?v=VERSION`, which the build puts on the program's
  URLs, may be kept for a year; everything else is checked again on every load).
- `start_chromium(profile)` starts headless Chromium through chromedriver, or raises
  HarnessError with one line that says why it could not.
- `copy_page(web_dir, site)` lays the built page out in a folder of a test's own, and
  `PageWatching` is what a page test (a unittest.TestCase with `browser`) asks the page: where
  the game is, waiting for it, and its trace.
"""
import functools
import gzip
import http.server
import io
import os
import shutil
import threading
import time
import urllib.parse

CHROMEDRIVER = os.environ.get("MRVOSK_CHROMEDRIVER", "/usr/bin/chromedriver")
CHROMIUM_ARGUMENTS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                      "--disable-background-networking", "--disable-component-update",
                      "--disable-sync"]

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".html": "text/html",
         ".webmanifest": "application/manifest+json", ".png": "image/png",
         ".json": "application/json", ".keys": "text/plain"}
# Already compressed, or too small to be worth it.
COMPRESSED_TYPES = {"application/wasm", "text/javascript", "text/html", "application/json",
                    "application/manifest+json", "text/plain"}
LONG_LIFE = "public, max-age=31536000, immutable"
CHECK_EVERY_TIME = "no-cache"


class HarnessError(Exception):
    """A server or browser that cannot start; the message is one line."""


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    protocol_version = "HTTP/1.1"  # keeps the connection for the next file
    gzipped = {}  # (path, modification time): the compressed body

    def log_message(self, *args):
        pass

    def send_head(self):
        query = urllib.parse.urlsplit(self.path).query
        path = self.translate_path(self.path)
        if urllib.parse.urlsplit(self.path).path.endswith("/"):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return super().send_head()  # the index, a redirect or a 404, as the stock server
        kind = self.guess_type(path)
        with open(path, "rb") as f:
            body = f.read()
        compressed = (kind in COMPRESSED_TYPES and len(body) > 1024
                      and "gzip" in self.headers.get("Accept-Encoding", ""))
        if compressed:
            key = (path, os.path.getmtime(path))
            if key not in self.gzipped:
                self.gzipped[key] = gzip.compress(body, compresslevel=9, mtime=0)
            body = self.gzipped[key]
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", LONG_LIFE if "v" in urllib.parse.parse_qs(query) else CHECK_EVERY_TIME)
        self.send_header("Last-Modified", self.date_time_string(int(os.path.getmtime(path))))
        if kind in COMPRESSED_TYPES:
            self.send_header("Vary", "Accept-Encoding")
        if compressed:
            self.send_header("Content-Encoding", "gzip")
        self.end_headers()
        return io.BytesIO(body)


class PageServer:
    """A folder served from a thread until `stop()`; `url` is its address."""

    def __init__(self, directory, port, address, handler=None):
        handler = functools.partial(handler or PageHandler, directory=directory)
        self.httpd = http.server.ThreadingHTTPServer((address, port), handler)
        self.port = self.httpd.server_address[1]
        self.url = f"http://{address}:{self.port}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def start_server(directory, first_port=0, tries=1, address="127.0.0.1", handler=None):
    """Serves `directory`; port 0 lets the system choose, else the first free one of `tries`
    from `first_port`. `handler` serves otherwise than the page's server should (a test's)."""
    last_port = min(first_port + tries, 65536) - 1
    for port in range(first_port, last_port + 1):
        try:
            return PageServer(directory, port, address, handler)
        except OSError:
            continue
    raise HarnessError(f"no free port from {first_port} to {last_port}")


def start_chromium(profile, arguments=(), logging=False):
    """Headless Chromium with its own profile folder, driven through chromedriver."""
    try:
        from selenium import webdriver
        from selenium.common.exceptions import WebDriverException
        from selenium.webdriver.chrome.options import Options
        from selenium.webdriver.chrome.service import Service
    except ImportError as error:
        raise HarnessError(f"python3-selenium is missing ({error}); "
                           "scripts/install-deps.sh installs it") from None
    options = Options()
    for argument in [*CHROMIUM_ARGUMENTS, f"--user-data-dir={profile}", *arguments]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to run as root in its sandbox
    if logging:
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    try:
        return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    except (WebDriverException, OSError) as error:
        message = getattr(error, "msg", None) or str(error) or type(error).__name__
        raise HarnessError("cannot start headless Chromium through chromedriver: "
                           + message.strip().splitlines()[0]) from None


def copy_page(web_dir, site):
    """The built page's files (not its folders) in `site`, beside an empty scripts/ folder for
    the key scripts and states a test serves with it."""
    os.makedirs(os.path.join(site, "scripts"))
    for name in os.listdir(web_dir):
        if os.path.isfile(os.path.join(web_dir, name)):
            shutil.copy(os.path.join(web_dir, name), site)


class PageWatching:
    """For a unittest.TestCase whose `browser` has the page open."""

    PAGE_TIMEOUT_S = 120

    def status(self):
        return self.browser.execute_script(
            "const m = window.mrvosk; return m ? {state: m.state, retrace: m.retrace, "
            "error: m.error, exitCode: m.exitCode} : {state: 'loading', retrace: 0};")

    def wait_for(self, condition, timeout=None):
        timeout = timeout or self.PAGE_TIMEOUT_S
        deadline = time.monotonic() + timeout
        while True:
            status = self.status()
            if condition(status):
                return status
            if time.monotonic() > deadline:
                self.fail(f"the page did not get there in {timeout} s: {status}")
            time.sleep(0.02)

    def page_trace(self):
        lines = self.browser.execute_script("return window.mrvosk.trace;")
        return "".join(line + "\n" for line in lines)
