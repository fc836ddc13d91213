#!/usr/bin/env python3
"""assemble_page.py SOURCE_DIR FAVICON.png OUT.html: index.html with its style, script and icon
inlined, so the page is one file beside mrvosk.js and mrvosk.wasm."""
import base64
import sys

source, favicon, out = sys.argv[1:4]
page = open(f"{source}/index.html").read()
icon = "data:image/png;base64," + base64.b64encode(open(favicon, "rb").read()).decode()
page = page.replace("@FAVICON@", icon)
page = page.replace("@PAGE_CSS@", open(f"{source}/page.css").read().rstrip())
page = page.replace("@PAGE_JS@", open(f"{source}/page.js").read().rstrip())
with open(out, "w") as f:
    f.write(page)
