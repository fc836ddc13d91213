"""The versions the page's files are known by: a hash of their bytes, so that a new build has a
new one and the same build always the same."""
import hashlib
import os

PROGRAM_FILES = ("mrvosk.js", "mrvosk.wasm")


def version_of(folder, names):
    digest = hashlib.sha256()
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            digest.update(f.read())
    return digest.hexdigest()[:16]


def program_version(folder):
    return version_of(folder, PROGRAM_FILES)
