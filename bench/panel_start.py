#!/usr/bin/env python3
"""Start-up time and memory of the panel as a whole process.

    bench/panel_start.py [--rounds N] [--vs OTHER_PANEL] PANEL [option...]

Starts PANEL without a display and measures, per run: the time from exec to
the end of its first iteration's ATN step, which the first redraw follows in
the same iteration; then, a second later, its resident memory (VmRSS) and
peak (VmHWM). With --vs the two programs run in turn, A B A B ..., and the
ratios A/B are printed pair by pair as min / median / max, so that a drift of
the machine's speed cancels out.
"""
import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from panel_offscreen import Panel  # noqa: E402

HEAVY = ("LLVM", "OSMesa", "libGL", "avcodec", "avformat")


def one_run(panel, options, data):
    p = Panel(panel, options, data)
    try:
        p.drain(1.0)
        return (p.first_iteration_ms, p.status_kb("VmRSS") / 1024.0, p.status_kb("VmHWM") / 1024.0,
                sorted(lib for lib in p.libraries() if any(k in lib for k in HEAVY)))
    finally:
        p.stop()


def spread(values):
    return f"{min(values):.3f} / {statistics.median(values):.3f} / {max(values):.3f}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=8)
    ap.add_argument("--vs")
    ap.add_argument("--data", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"))
    ap.add_argument("panel")
    ap.add_argument("options", nargs=argparse.REMAINDER)
    a = ap.parse_args()
    programs = [a.panel] + ([a.vs] if a.vs else [])
    results = {p: [] for p in programs}
    one_run(a.panel, a.options, a.data)  # the page cache warmed
    for _ in range(a.rounds):
        for p in programs:
            results[p].append(one_run(p, a.options, a.data))
    figures = {"first iteration ms": 0, "resident MB": 1, "peak MB": 2}
    print(f"options: {' '.join(a.options) or '(none)'}; {a.rounds} rounds; min / median / max")
    for p in programs:
        print(p)
        for name, i in figures.items():
            print(f"  {name:20} {spread([r[i] for r in results[p]])}")
        print(f"  heavy libraries mapped: {', '.join(results[p][-1][3]) or 'none'}")
    if a.vs:
        print(f"ratio {a.panel} / {a.vs}")
        for name, i in figures.items():
            print(f"  {name:20} {spread([x[i] / y[i] for x, y in zip(results[a.panel], results[a.vs])])}")


if __name__ == "__main__":
    sys.exit(main())
