#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The layers, from the bottom up, are the table below; a file may include
headers of its own layer and of the layers under it, never above. Tests and
their fixtures follow the same rule: a test that needs a higher layer lives
in that layer. The benchmarks sit on top of everything.
"""
import argparse
import os
import re
import sys

LAYERS = [
    "platform",
    "support",
    "kernel",
    "graphics",
    "display",
    "channels",
    "actions",
    "plugins",
    "app",
    "bench",
]

# Includes that still go up, as (file, included header). Each is a debt to
# pay off, never a place to add to.
KNOWN_UPWARD = set()

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def upward_includes(root):
    rank = {name: i for i, name in enumerate(LAYERS)}
    found = []
    for layer in LAYERS:
        top = os.path.join(root, layer)
        for folder, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".c")):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1).split("/")[0]
                        if target in rank and rank[target] > rank[layer]:
                            found.append((rel, number, m.group(1)))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    args = parser.parse_args()
    bad = 0
    seen = set()
    for rel, number, header in upward_includes(args.root):
        seen.add((rel, header))
        if (rel, header) in KNOWN_UPWARD:
            continue
        print(f"{rel}:{number}: includes {header}, a layer above its own")
        bad += 1
    for rel, header in sorted(KNOWN_UPWARD - seen):
        print(f"{rel}: no longer includes {header}: take it off KNOWN_UPWARD")
        bad += 1
    if bad:
        print("layers, from the bottom up: " + ", ".join(LAYERS))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
