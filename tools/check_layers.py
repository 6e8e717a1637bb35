#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The layers, from the bottom up, are the table below; a file may include
headers of its own layer and of the layers under it, never above. Tests and
their fixtures follow the same rule: a test that needs a higher layer lives
in that layer. The benchmarks sit on top of everything.

Inside display/ the sub-folders are layers of their own, in the order of
DISPLAY_LAYERS, under the same rule. A test or fixture there (a *_test.cpp,
*_fuzz.cpp or *_test_support.* file, and everything in test_support/) may
include any of display's folders: a display test builds a panel from the
whole of display. Only tests include display/test_support/.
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

DISPLAY_LAYERS = [
    "model",
    "media",
    "update",
    "plugs",
    "input",
    "frames",
    "raster",
    "classes",
    "start",
]

# Fixtures shared by the display's tests, for tests only.
DISPLAY_TEST_FOLDER = "test_support"

# Includes that still go up, as (file, included header). Each is a debt to
# pay off, never a place to add to.
KNOWN_UPWARD = set()

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def is_test_file(rel):
    parts = rel.split("/")
    if parts[:2] == ["display", DISPLAY_TEST_FOLDER]:
        return True
    name = parts[-1]
    stem = name.rsplit(".", 1)[0]
    return stem.endswith(("_test", "_fuzz", "_test_support"))


def display_folder(path):
    """The display sub-folder of a path under display/, else None."""
    parts = path.split("/")
    if len(parts) < 3 or parts[0] != "display":
        return None
    return parts[1]


def display_violation(rel, header):
    """Why a file's include of a display header breaks display's order, or None."""
    target = display_folder(header)
    if target is None:
        return None
    test = is_test_file(rel)
    if target == DISPLAY_TEST_FOLDER:
        return None if test else "display's test fixtures are for tests only"
    own = display_folder(rel)
    if own is None or test:
        return None
    rank = {name: i for i, name in enumerate(DISPLAY_LAYERS)}
    if own not in rank:
        return f"display/{own} is in no layer of display"
    if target not in rank:
        return f"display/{target} is in no layer of display"
    if rank[target] > rank[own]:
        return "a folder of display above its own"
    return None


def source_files(root, top):
    for folder, _, files in os.walk(os.path.join(root, top)):
        for name in sorted(files):
            if name.endswith((".h", ".cpp", ".c")):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, root).replace(os.sep, "/"), path


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1)


def upward_includes(root):
    rank = {name: i for i, name in enumerate(LAYERS)}
    found = []
    for layer in LAYERS:
        for rel, path in source_files(root, layer):
            for number, header in includes(path):
                target = header.split("/")[0]
                if target in rank and rank[target] > rank[layer]:
                    found.append((rel, number, header, "a layer above its own"))
                    continue
                why = display_violation(rel, header)
                if why:
                    found.append((rel, number, header, why))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    args = parser.parse_args()
    bad = 0
    seen = set()
    for rel, number, header, why in upward_includes(args.root):
        seen.add((rel, header))
        if (rel, header) in KNOWN_UPWARD:
            continue
        print(f"{rel}:{number}: includes {header}, {why}")
        bad += 1
    for rel, header in sorted(KNOWN_UPWARD - seen):
        print(f"{rel}: no longer includes {header}: take it off KNOWN_UPWARD")
        bad += 1
    if bad:
        print("layers, from the bottom up: " + ", ".join(LAYERS))
        print("display's folders, from the bottom up: " + ", ".join(DISPLAY_LAYERS))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
