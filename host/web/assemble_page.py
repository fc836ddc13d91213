#!/usr/bin/env python3
"""assemble_page.py SOURCE_DIR FAVICON.png OUT.html MODULE...: index.html with its style and icon inlined,
and the page's modules (SOURCE_DIR/page/*.js, each named by the build) beside it. The page asks for the program and its
modules under their version (a hash of them all), and every module asks for the modules it
imports under it too, so that no cache can hand the page an older build's file."""
import base64
import gzip
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_version import MODULE_FOLDER, PROGRAM_FILES, build_version, page_modules  # noqa: E402

IMPORT = re.compile(r"""\b(from|import)(\s+)'\./([\w-]+\.js)'""")

source, favicon, out = sys.argv[1:4]
out_dir = os.path.dirname(os.path.abspath(out))
version = build_version(source, out_dir)
modules = page_modules(source)
# A module the build does not name would not be rebuilt when it changes.
if sorted(os.path.basename(name) for name in sys.argv[4:]) != modules:
    sys.exit(f"assemble_page.py: the build names the modules {sorted(sys.argv[4:])}, "
             f"{MODULE_FOLDER}/ has {modules} (host/web/CMakeLists.txt's page_modules)")


def without_notes(text, markup=False):
    """`text` without the notes it carries for whoever reads the source: its whole-line //
    comments (a line within a template literal stays) and, in the page itself, its <!-- --> and
    /* */ comments. They are a quarter of the page's own bytes, which a host that compresses
    nothing sends as they are."""
    if markup:
        text = re.sub(r"<!--.*?-->\n?", "", text, flags=re.S)
        text = re.sub(r"/\*.*?\*/\n?", "", text, flags=re.S)
    kept, in_literal = [], False
    for line in text.splitlines(keepends=True):
        if not in_literal and line.lstrip().startswith("//"):
            continue
        kept.append(line)
        in_literal ^= line.count("`") % 2 == 1
    return "".join(kept)


def versioned(match):
    name = match.group(3)
    if name not in modules:
        sys.exit(f"assemble_page.py: {MODULE_FOLDER}/ has no module '{name}' to import")
    return f"{match.group(1)}{match.group(2)}'./{name}?v={version}'"


for name in modules:
    with open(os.path.join(source, MODULE_FOLDER, name)) as f:
        module = f.read()
    module = IMPORT.sub(versioned, without_notes(module).replace("@VERSION@", version))
    with open(os.path.join(out_dir, name), "w") as f:
        f.write(module)

# The program gzipped beside itself, for servers that compress nothing (program.js unpacks it).
for name in PROGRAM_FILES:
    with open(os.path.join(out_dir, name), "rb") as f:
        packed = gzip.compress(f.read(), compresslevel=9, mtime=0)
    with open(os.path.join(out_dir, name + ".gz"), "wb") as f:
        f.write(packed)

# Every module is asked for at once, after the program, instead of one import after another.
listed = ", ".join(f"'{name}'" for name in modules)
page = open(f"{source}/index.html").read()
icon = "data:image/png;base64," + base64.b64encode(open(favicon, "rb").read()).decode()
page = page.replace("@FAVICON@", icon)
page = page.replace("@PAGE_CSS@", open(f"{source}/page.css").read().rstrip())
page = page.replace("@PAGE_MODULES@", listed)
page = without_notes(page.replace("@VERSION@", version), markup=True)
with open(out, "w") as f:
    f.write(page)
