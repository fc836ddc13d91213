#!/usr/bin/python3
"""Another version's state replayed in the page, in headless Chromium.

    bench/page_older_replay.py MRVOSK WEB_DIR [RETRACE]

MRVOSK (a release build) saves the state of bench/data/long_walk.keys at RETRACE (42,050 by
default, ten minutes in), and the state is given the walk's keys from power-on and another
version's name, as that version's slot would be. Three times, the page is opened, the file
brought in with Load state file and the prompt's Replay button pressed; prints the time from the
press to the prompt gone (the replay, and the note after it), and the estimate the prompt gave.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from page_harness import HarnessError, copy_page, start_chromium, start_server  # noqa: E402

MRVOSK, WEB_DIR = sys.argv[1:3]
AT = int(sys.argv[3]) if len(sys.argv) > 3 else 42050
KEYS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "long_walk.keys")
# The walk's keys as set 1 bytes (their makes; a break sets the top bit of the last byte).
MAKES = {"A": [0x1E], "D": [0x20], "S": [0x1F], "W": [0x11], "LShift": [0x2A], "Esc": [0x01],
         "N": [0x31], "Space": [0x39], "Up": [0xE0, 0x48], "Down": [0xE0, 0x50],
         "Left": [0xE0, 0x4B], "Right": [0xE0, 0x4D]}


def run_section(calendar):
    """RUN: the clock at power-on and every key of the walk up to AT (docs/state-format.md)."""
    keys = []
    with open(KEYS) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            retrace, kind, name = line.split()
            if int(retrace) > AT:
                break
            made = list(MAKES[name])
            if kind == "up":
                made[-1] |= 0x80
            keys.append(struct.pack(">QBB", int(retrace), kind == "down", len(made)) + bytes(made))
    body = struct.pack(">qI", calendar, len(keys)) + b"".join(keys)
    return b"RUN " + struct.pack(">I", len(body)) + body


def older_state(work):
    bare = os.path.join(work, "bare.state")
    subprocess.run([MRVOSK, "--headless", "--time", "1000", "--keys", KEYS, "--save-state",
                    f"{AT}:{bare}"], check=True, capture_output=True)
    with open(bare, "rb") as f:
        state = f.read()
    name = state[10]
    packed_size = struct.unpack(">I", state[15 + name:19 + name])[0]
    payload = zlib.decompress(state[19 + name:19 + name + packed_size]) + run_section(1000)
    packed = zlib.compress(payload)
    body = (state[:10] + bytes([5]) + b"0.9.0" + struct.pack(">II", len(payload), len(packed)) +
            packed)
    path = os.path.join(work, "older.state")
    with open(path, "wb") as f:
        f.write(body + zlib.crc32(body).to_bytes(4, "big"))
    return path


def main():
    work = tempfile.mkdtemp(prefix="mrvosk-page-older-")
    try:
        path = older_state(work)
        site = os.path.join(work, "site")
        copy_page(WEB_DIR, site)
        server = start_server(site)
        browser = start_chromium(os.path.join(work, "profile"), ["--window-size=1000,800"])
    except HarnessError as error:
        sys.exit(f"page_older_replay: {error}")
    try:
        for run in range(3):
            browser.get(server.url + "index.html?time=1000")
            while (browser.execute_script("return window.mrvosk ? mrvosk.retrace : 0") or 0) < 60:
                time.sleep(0.1)
            browser.execute_script("document.getElementById('state-file').hidden = false;")
            browser.find_element("id", "state-file").send_keys(path)
            prompt = browser.find_element("id", "replay-offer")
            while not prompt.is_displayed():
                time.sleep(0.05)
            offered = prompt.text
            start = time.monotonic()
            browser.find_element("id", "replay-offer-yes").click()
            while prompt.is_displayed():
                time.sleep(0.01)
            print(f"run {run + 1}: {time.monotonic() - start:.2f} s ({offered})")
    finally:
        browser.quit()
        server.stop()
        shutil.rmtree(work, ignore_errors=True)


main()
