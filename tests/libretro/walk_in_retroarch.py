#!/usr/bin/env python3
# Beside RetroArch on its X display, as a player's hands: waits for the game, taps V until the
# title and level screens are behind and the player can walk, holds W, and reads the player's y
# and the frame counter through RetroArch's READ_CORE_MEMORY network command (the places come
# from docs/memory-map.md). Writes "PIXELS FRAMES" of the walk to RESULT.
#
#   walk_in_retroarch.py PORT MEMORY_MAP_MD LOG RESULT
import re
import socket
import subprocess
import sys
import time

port, memory_map, log, result = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]


def places(text, table_start):
    """The offsets of one table of the document, by name."""
    rest = text[text.index(table_start):]
    rows = rest[rest.index("\n|"):].split("\n\n")[0]
    return {m[1]: int(m[2], 16) for m in re.finditer(r"\| `(\w+)` \| (0x[0-9A-F]+) \|", rows)}


document = open(memory_map).read()
variables = places(document, "<!-- made from the code: memory map -->")
actor = places(document, "Each `actor`:")
y_at = variables["actors"] + actor["y"]  # the player is the first actor
counter_at, enabled_at = variables["frame_counter"], variables["actors_enabled"]

sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.settimeout(1)


def read(address, count):
    sock.sendto(f"READ_CORE_MEMORY {address:x} {count}".encode(), ("127.0.0.1", port))
    words = sock.recv(4096).decode().split()
    return bytes(int(b, 16) for b in words[2:2 + count])


def sample():
    """(frame counter, player y), read back to back."""
    return read(counter_at, 1)[0], int.from_bytes(read(y_at, 2), "big", signed=True)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


deadline = time.monotonic() + 60
while "Hello world!" not in open(log, errors="replace").read():
    if time.monotonic() > deadline:
        sys.exit("the game did not start")
    time.sleep(0.1)
xdotool("search", "--sync", "--class", "retroarch", "windowfocus", "--sync")
while read(enabled_at, 1)[0] == 0:
    if time.monotonic() > deadline:
        sys.exit("the player never came to walk")
    xdotool("key", "v")
    time.sleep(1)
time.sleep(0.5)
start = sample()
xdotool("keydown", "w")
samples = []
while time.monotonic() < deadline and (not samples or samples[-1][1] > start[1] - 24):
    samples.append(sample())
xdotool("keyup", "w")
moving = [s for s in samples if s[1] != start[1]]
if len(moving) < 2:
    sys.exit(f"the player did not walk: {start} then {samples}")
first, last = moving[0], moving[-1]
open(result, "w").write(f"{first[1] - last[1]} {(last[0] - first[0]) & 0xFF}\n")
