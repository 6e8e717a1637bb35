"""The command line shared by the generators of committed source files.

  GENERATOR OUTPUT           write the file
  GENERATOR --check FILE     compare FILE with what would be written; exit 77
                             (skipped) when a source the generator reads is
                             missing
"""

import os
import struct

SKIPPED = 77


def run(argv, name, doc, generate, sources, same=None):
    """sources: {path: Debian package}; same(old text, new text) compares
    (exact equality when None)."""
    if len(argv) == 3 and argv[1] == "--check":
        for path, package in sources.items():
            if not os.path.exists(path):
                print("%s: %s is missing (package %s); not checked" % (name, path, package))
                return SKIPPED
        with open(argv[2]) as f:
            old = f.read()
        new = generate()
        if not (same(old, new) if same else old == new):
            print("%s: %s differs from the generator's output" % (name, argv[2]))
            return 1
        print("%s: %s is current" % (name, argv[2]))
        return 0
    if len(argv) == 2:
        text = generate()
        with open(argv[1], "w") as f:
            f.write(text)
        return 0
    print(doc)
    return 2


def f32(v):
    """v as the nearest 32-bit float."""
    return struct.unpack("f", struct.pack("f", v))[0]


def num(v):
    """A float literal that the compiler reads as v rounded to 1e-4."""
    v = f32(round(v, 4))
    text = ("%.4f" % v).rstrip("0").rstrip(".")
    if text in ("-0", ""):
        text = "0"
    return text + ("f" if "." in text else ".0f")
