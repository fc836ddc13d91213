#!/usr/bin/env python3
"""asyncify_list.py PROGRAM.wat OUT.json: the functions Asyncify must instrument.

The page's program gives the thread back to the browser (page_wait) only from the machine's
waits: a program polling the display or idling for input. Every function that can be on the
stack at that moment must be able to unwind and rewind; no other needs to, and instrumenting
everything costs about 40 % of the speed. This walks the call graph of the linked program
(before Asyncify) back from page_wait:
  - direct calls, and calls through the exception-handling trampolines (invoke_*(index, ...));
  - indirect calls only through the machine's clock (TimeSource::pace, a virtual): the one
    indirect call on the way to a wait. Interrupt handlers and retrace listeners never wait, as
    on the real machine, where a handler that waited for the display would hang it.
"""
import json
import re
import sys

YIELD_IMPORT = "page_wait"
INDIRECT_WAITS = re.compile(r"::pace\(")

FUNC = re.compile(r"^ \(func \$(\S+)((?: \(param \$\d+ \w+\))*)(?: \(result (\w+)\))?")
CALL = re.compile(r"\(call \$([^\s)]+)")
INVOKE_INDEX = re.compile(r"^\s*\(i32\.const (\d+)\)")
CALL_INDIRECT = re.compile(r"\(call_indirect \(type \$(\S+)\)")


def unescape(name):
    return re.sub(r"\\([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), name)


def signature(params, result):
    types = re.findall(r"\(param \$\d+ (\w+)\)", params)
    return "_".join(types + ["=>", result or "none"])


def invoke_signature(invoke):
    """invoke_vij(index, i32, i64) calls a void (i32, i64) function."""
    letters = {"i": "i32", "j": "i64", "f": "f32", "d": "f64"}
    codes = invoke[len("invoke_"):]
    result = "none" if codes[0] == "v" else letters[codes[0]]
    return "_".join([letters[c] for c in codes[1:]] + ["=>", result])


def read_program(path):
    calls, indirect, types, table = {}, {}, {}, {}
    current = None
    lines = open(path).read().split("\n")
    for number, line in enumerate(lines):
        if line.startswith(" (elem (i32.const "):
            start = int(line.split()[2].rstrip(")"))
            names = re.findall(r" \$(\S+)", line[line.index(")") + 1:])
            for offset, name in enumerate(names):
                table[start + offset] = name.rstrip(")")
            continue
        func = FUNC.match(line)
        if func:
            current = func.group(1)
            calls[current], indirect[current] = set(), set()
            types[current] = signature(func.group(2), func.group(3))
            continue
        if current is None:
            continue
        for callee in CALL.findall(line):
            calls[current].add(callee)
            if callee.startswith("invoke_"):
                index = INVOKE_INDEX.match(lines[number + 1])
                if index:
                    calls[current].add(("table", int(index.group(1))))
                else:  # a call through a pointer, inside a try
                    indirect[current].add(invoke_signature(callee))
        for type_name in CALL_INDIRECT.findall(line):
            indirect[current].add(type_name)
    # Calls through the table by index become calls of the function at that index.
    for name in calls:
        calls[name] = {table.get(c[1], "") if isinstance(c, tuple) else c for c in calls[name]}
    return calls, indirect, types


def instrumented(calls, indirect, types):
    waiting = {YIELD_IMPORT}
    wait_types = set()
    changed = True
    while changed:
        changed = False
        for name in calls:
            if name in waiting:
                continue
            if calls[name] & waiting or indirect[name] & wait_types:
                waiting.add(name)
                changed = True
                if INDIRECT_WAITS.search(unescape(name)):
                    wait_types.add(types[name])
    waiting.discard(YIELD_IMPORT)
    return sorted(unescape(name) for name in waiting)


def main():
    calls, indirect, types = read_program(sys.argv[1])
    names = instrumented(calls, indirect, types)
    if not any(INDIRECT_WAITS.search(n) for n in names) or "main" not in " ".join(names):
        sys.exit("asyncify_list.py: found no way from main to the machine's waits")
    with open(sys.argv[2], "w") as out:
        json.dump(names, out, indent=0)
    print(f"asyncify: {len(names)} functions on the way to the waits")


main()
