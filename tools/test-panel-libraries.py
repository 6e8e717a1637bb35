#!/usr/bin/env python3
"""The heavy libraries are mapped only when used.

    test-panel-libraries.py <panel>

A panel drawing through WinGDI maps neither the OpenGL library (nor the
compiler infrastructure behind Mesa's software renderer) nor FFmpeg's; one
started with -OpenGL maps the OpenGL library and still not FFmpeg's. Both
have drawn their first iteration and end with code 0 on SIGTERM. Where the
OpenGL library cannot be loaded, -OpenGL says why.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from panel_offscreen import Panel  # noqa: E402

OPENGL = ("libOSMesa", "libGL.", "libLLVM")
FFMPEG = ("libavcodec", "libavformat", "libswscale", "libswresample")


def mapped(libraries, names):
    return sorted(lib for lib in libraries if lib.startswith(names))


def check(panel, options, want_opengl):
    p = Panel(panel, options)
    libraries = p.libraries()
    code = p.stop()
    label = " ".join(options) or "WinGDI"
    failures = []
    if want_opengl and not mapped(libraries, ("libOSMesa",)):
        failures.append(f"{label}: draws without the OpenGL library")
    if not want_opengl and mapped(libraries, OPENGL):
        failures.append(f"{label}: maps {mapped(libraries, OPENGL)}")
    if mapped(libraries, FFMPEG):
        failures.append(f"{label}: maps {mapped(libraries, FFMPEG)} without an AVI open")
    if code != 0:
        failures.append(f"{label}: ended with code {code}")
    return failures


def check_missing(panel):
    """Files of the library's names that are no libraries stand first in the
    loader's path."""
    with tempfile.TemporaryDirectory() as fake:
        for name in ("libOSMesa.so.8", "libOSMesa.so.6", "libOSMesa.so"):
            open(os.path.join(fake, name), "w").close()
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", LD_LIBRARY_PATH=fake)
        env.pop("DISPLAY", None)
        run = subprocess.run([panel, "-OpenGL"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             timeout=60)
    said = run.stderr.decode(errors="replace")
    if "OpenGL: cannot load the OpenGL library libOSMesa.so.8" not in said:
        return [f"-OpenGL without its library did not say why:\n{said}"]
    return []


def main():
    panel = sys.argv[1]
    failures = check(panel, [], False) + check(panel, ["-OpenGL"], True) + check_missing(panel)
    for f in failures:
        print("test-panel-libraries:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
