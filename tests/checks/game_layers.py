#!/usr/bin/env python3
"""The game's layers, read from its includes.

    game_layers.py SOURCE_DIR

A game file includes no host header; a game module includes another module's headers only when
that module lies below it, in the order HACKING.md gives (its sentence "Game modules, bottom to top: ..."),
except for the other module's state.h, the shared variables every module reads; and only
video/hardware.h includes the platform. Prints one line per include that breaks a rule and exits
1, or exits 0 when there is none.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/([^"]+)"', re.MULTILINE)
ORDER_LINE = re.compile(r'Game modules, bottom to top: (.+?)\.', re.DOTALL)
PLATFORM_GATE = 'video/hardware.h'


def module_order(source):
    text = (source / 'HACKING.md').read_text(encoding='utf-8')
    found = ORDER_LINE.search(text)
    if not found:
        sys.exit('game_layers: HACKING.md has no line "Game modules, bottom to top: ..."')
    return re.findall(r'`([a-z_]+)/`', found.group(1))


def broken_includes(source, order):
    rank = {module: place for place, module in enumerate(order)}
    for module in order:
        for path in sorted((source / module).rglob('*')):
            if path.suffix not in ('.h', '.cpp'):
                continue
            name = path.relative_to(source).as_posix()
            for folder, header in INCLUDE.findall(path.read_text(encoding='utf-8')):
                included = f'{folder}/{header}'
                if folder == 'host':
                    yield f'{name}: includes the host header {included}'
                elif folder == 'platform':
                    if name != PLATFORM_GATE:
                        yield f'{name}: includes {included}; the game reaches the machine through {PLATFORM_GATE}'
                elif folder in rank and rank[folder] > rank[module] and header != 'state.h':
                    yield f'{name}: includes {included}, a module above {module}/'


def main():
    source = pathlib.Path(sys.argv[1])
    problems = list(broken_includes(source, module_order(source)))
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
