#!/usr/bin/env python3
"""asyncify_link.py LINK_COMMAND...: runs the page's link (as its linker launcher) and fails it
when Asyncify warns that its list names a function the program lacks: the list and the program
went apart, and a wait through the missing function would not come back."""
import os
import subprocess
import sys

link = sys.argv[1:]
result = subprocess.run(link, capture_output=True, text=True)
sys.stdout.write(result.stdout)
sys.stderr.write(result.stderr)
if result.returncode != 0:
    sys.exit(result.returncode)
if "warning: Asyncify" in result.stdout + result.stderr:
    output = link[link.index("-o") + 1]
    for path in (output, os.path.splitext(output)[0] + ".wasm"):
        if os.path.exists(path):
            os.remove(path)
    sys.exit("asyncify_link.py: the Asyncify list does not match the program")
