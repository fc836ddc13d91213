#!/usr/bin/env python3
"""assemble_page.py SOURCE_DIR FAVICON.svg OUT.html: index.html with its style, script and icon
inlined, so the page is one file beside mrvosk.js and mrvosk.wasm."""
import sys
import urllib.parse

source, favicon, out = sys.argv[1:4]
page = open(f"{source}/index.html").read()
icon = "data:image/svg+xml," + urllib.parse.quote(open(favicon).read().strip(), safe="=/:' ")
page = page.replace("@FAVICON@", icon)
page = page.replace("@PAGE_CSS@", open(f"{source}/page.css").read().rstrip())
page = page.replace("@PAGE_JS@", open(f"{source}/page.js").read().rstrip())
with open(out, "w") as f:
    f.write(page)
