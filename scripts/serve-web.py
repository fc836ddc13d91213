#!/usr/bin/env python3
"""serve-web.py DIR [PORT]: serves the built page on this machine and prints its address. Any
static web server does as well; this one only makes sure .wasm goes out as application/wasm."""
import functools
import http.server
import sys

directory = sys.argv[1]
first_port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


for port in range(first_port, first_port + 100):
    try:
        server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", port), functools.partial(Handler, directory=directory))
        break
    except OSError:
        continue
else:
    sys.exit(f"serve-web.py: no free port from {first_port} to {first_port + 99}")
print(f"Mr. Vosk is at http://localhost:{port}/ (Ctrl+C stops the server)", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
