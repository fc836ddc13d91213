#!/usr/bin/env python3
"""assemble_app.py SOURCE_DIR ICON192.png ICON512.png MASKABLE.png OUT_DIR SCREENSHOT.png...:
what makes the page an app that can be installed and works offline, beside the assembled
index.html and the program: the web app manifest, its icons and screenshots (screenshot-NAME.png
for docs/NAME.png), and the service worker, which keeps every file of this build under the
build's own version: the page, the program and the page's modules (assemble_page.py put them
there)."""
import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_version import PROGRAM_FILES, build_version, page_modules, version_of  # noqa: E402

source, icon192, icon512, maskable, out = sys.argv[1:6]
shutil.copyfile(icon192, os.path.join(out, "icon-192.png"))
shutil.copyfile(icon512, os.path.join(out, "icon-512.png"))
shutil.copyfile(maskable, os.path.join(out, "icon-maskable-512.png"))
for screenshot in sys.argv[6:]:
    shutil.copyfile(screenshot, os.path.join(out, "screenshot-" + os.path.basename(screenshot)))
shutil.copyfile(os.path.join(source, "manifest.webmanifest"),
                os.path.join(out, "manifest.webmanifest"))

version = build_version(source, out)
plain = ["index.html", "LICENSE.txt", "manifest.webmanifest", "icon-192.png", "icon-512.png",
         "icon-maskable-512.png"]
versioned = [*PROGRAM_FILES, *page_modules(source)]
files = ["./", *plain, *(f"{name}?v={version}" for name in page_modules(source))]
listed = lambda names: ", ".join(json.dumps(name) for name in names)
worker = open(os.path.join(source, "service_worker.js")).read()
worker = worker.replace("@VERSION@", version_of(out, [*plain, *versioned]))
worker = worker.replace("@FILES@", listed(files))
worker = worker.replace("@PLAIN_PROGRAM@", listed(f"{name}?v={version}" for name in PROGRAM_FILES))
worker = worker.replace("@PACKED_PROGRAM@",
                        listed(f"{name}.gz?v={version}" for name in PROGRAM_FILES))
with open(os.path.join(out, "sw.js"), "w") as f:
    f.write(worker)
