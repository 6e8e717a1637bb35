#!/usr/bin/env python3
"""An X server of a test's own.

    xvfb.py [--need TOOL]... WIDTHxHEIGHTxDEPTH command [argument...]

Starts Xvfb with one screen of that size, runs the command with DISPLAY set
to it and ends with the command's exit code; exits 77 (skipped) when Xvfb or
a tool named with --need is missing. The test scripts import start() for the
same server.

Display numbers are drawn from a wide range rather than taken from the
lowest free one: where machines share a network namespace, the abstract
socket of a low display can belong to another machine's server, and the
clients of ours would reach that one. A server is kept only after a client
of its display sees the screen size asked for.
"""

import os
import random
import re
import shutil
import subprocess
import sys

FIRST, LAST = 400, 60000
TRIES = 40


class Skip(Exception):
    pass


def exit_skippable(name, main):
    """Exits with main()'s code, or with 77 (skipped) and the reason when
    a tool the test needs is missing."""
    try:
        sys.exit(main())
    except Skip as e:
        print(name + ": SKIPPED, " + str(e))
        sys.exit(77)


def need(program):
    path = shutil.which(program)
    if not path:
        raise Skip(program + " is not installed")
    return path


def _read_line(fd):
    """The display number the server writes once it accepts clients; empty
    when it ended first (its number was taken)."""
    number = b""
    with os.fdopen(fd, "rb") as pipe:
        while not number.endswith(b"\n"):
            c = pipe.read(1)
            if not c:
                break
            number += c
    return number.strip().decode(errors="replace")


def _answers(display, width, height):
    """True when a client of display reaches a server with our screen size.
    Without xdpyinfo the server's own word is taken."""
    probe = shutil.which("xdpyinfo")
    if not probe:
        return True
    try:
        out = subprocess.run([probe, "-display", display], capture_output=True, timeout=20,
                             env=dict(os.environ, XAUTHORITY=os.devnull))
    except subprocess.TimeoutExpired:
        return False
    return out.returncode == 0 and re.search(rb"dimensions:\s+%dx%d pixels" % (width, height), out.stdout) is not None


def start(width, height, depth=24):
    """Starts a server; returns (process, display). Raises Skip without Xvfb
    and RuntimeError when no server could be started."""
    xvfb = need("Xvfb")
    rng = random.Random()
    for _ in range(TRIES):
        number = rng.randrange(FIRST, LAST)
        read_end, write_end = os.pipe()
        # -noreset: a server that resets when its last client leaves drops
        # a client still connecting at that moment, and the probe below is
        # such a last client just before the program under test connects.
        server = subprocess.Popen(
            [xvfb, ":%d" % number, "-displayfd", str(write_end), "-screen", "0", "%dx%dx%d" % (width, height, depth),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        written = _read_line(read_end)
        display = ":%d" % number
        if written == str(number) and _answers(display, width, height):
            return server, display
        server.kill()
        server.wait()
    raise RuntimeError("Xvfb did not start on any of %d display numbers" % TRIES)


def main():
    args = sys.argv[1:]
    needed = []
    while len(args) >= 2 and args[0] == "--need":
        needed.append(args[1])
        args = args[2:]
    if len(args) < 2:
        print("usage: xvfb.py [--need TOOL]... WIDTHxHEIGHTxDEPTH command [argument...]", file=sys.stderr)
        return 2
    try:
        width, height, depth = (int(v) for v in args[0].split("x"))
    except ValueError:
        print("xvfb.py: the screen is given as WIDTHxHEIGHTxDEPTH, not \"%s\"" % args[0], file=sys.stderr)
        return 2
    try:
        for tool in needed:
            need(tool)
        server, display = start(width, height, depth)
    except Skip as e:
        print("xvfb.py: SKIPPED, " + str(e))
        return 77
    except RuntimeError as e:
        print("xvfb.py: " + str(e))
        return 1
    try:
        code = subprocess.run(args[1:], env=dict(os.environ, DISPLAY=display)).returncode
        return code if code >= 0 else 128 - code  # killed by a signal: as a shell says it
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    sys.exit(main())
