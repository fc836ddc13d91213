"""The versions the page's files are known by: a hash of their bytes, so that a new build has a
new one and the same build always the same. The page's script is a set of ES modules in page/,
which the page and the service worker ask for under the build's version, as the program."""
import hashlib
import os

PROGRAM_FILES = ("mrvosk.js", "mrvosk.wasm")
MODULE_FOLDER = "page"


def version_of(folder, names):
    digest = hashlib.sha256()
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            digest.update(f.read())
    return digest.hexdigest()[:16]


def page_modules(source):
    """The page's modules, by the names they have beside index.html."""
    folder = os.path.join(source, MODULE_FOLDER)
    return sorted(name for name in os.listdir(folder) if name.endswith(".js"))


def build_version(source, out):
    """The program in `out` and the page's modules in `source`, before they are put beside it."""
    digest = hashlib.sha256()
    digest.update(version_of(out, PROGRAM_FILES).encode())
    digest.update(version_of(os.path.join(source, MODULE_FOLDER), page_modules(source)).encode())
    return digest.hexdigest()[:16]
