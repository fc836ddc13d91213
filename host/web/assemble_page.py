#!/usr/bin/env python3
"""assemble_page.py SOURCE_DIR FAVICON.png OUT.html: index.html with its style, script and icon
inlined, so the page is one file beside mrvosk.js and mrvosk.wasm. The page asks for those two
under their version (a hash of both, read from OUT.html's folder), so that no cache can hand it
an older build's program."""
import base64
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_version import program_version  # noqa: E402

source, favicon, out = sys.argv[1:4]
page = open(f"{source}/index.html").read()
icon = "data:image/png;base64," + base64.b64encode(open(favicon, "rb").read()).decode()
page = page.replace("@FAVICON@", icon)
page = page.replace("@PAGE_CSS@", open(f"{source}/page.css").read().rstrip())
page = page.replace("@PAGE_JS@", open(f"{source}/page.js").read().rstrip())
page = page.replace("@VERSION@", program_version(os.path.dirname(os.path.abspath(out))))
with open(out, "w") as f:
    f.write(page)
