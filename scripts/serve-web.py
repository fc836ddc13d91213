#!/usr/bin/env python3
"""serve-web.py DIR [PORT]: serves the built page on this machine and prints its address (the
first free port from PORT, default 8080). Any static web server does as well; this one sends what
the README's hosting note asks of one (page_harness.py)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_harness import HarnessError, start_server  # noqa: E402

def fail(message, status):
    print(f"serve-web.py: {message}", file=sys.stderr)
    sys.exit(status)


if len(sys.argv) not in (2, 3):
    fail("usage: serve-web.py DIR [PORT] (DIR: the built page, e.g. build/web)", 2)
if not os.path.isdir(sys.argv[1]):
    fail(f"no folder '{sys.argv[1]}' (scripts/build-web.sh builds the page)", 2)
try:
    first_port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
    if not 1 <= first_port <= 65535:
        raise ValueError
    server = start_server(sys.argv[1], first_port, tries=100)
except ValueError:
    fail(f"the port must be a number from 1 to 65535, got '{sys.argv[2]}'", 2)
except HarnessError as error:
    fail(str(error), 1)
print(f"Mr. Vosk is at http://localhost:{server.port}/ (Ctrl+C stops the server)", flush=True)
try:
    server.thread.join()
except KeyboardInterrupt:
    server.stop()
