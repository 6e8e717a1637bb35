#!/usr/bin/env python3
"""The speed figures of the README from one run, side by side.

    bench/ratios.py [--build DIR] [--old DIR_OR_REV] [--rounds N] [--rows 1,3,...]

Runs N rounds (6 by default); in each, every row's measures run in turn,
the new program just before the one it is compared with (A B A B ...), so
that a drift of the machine's speed reaches both alike. Prints one table:
figure, min / median / max over the rounds, target, and whether the median
holds it.

Rows:
  1, 2  start and memory of the panel as a whole process (WinGDI, -OpenGL,
        and panel_avi: the panel with a Video object playing an AVI film);
        with --old also the old panel's and new / old;
  3     MPEG-1 decoding: tools/mpgdecode against `ffmpeg -threads 1`, both
        writing planar YUV, each whole process pinned to one core, processor
        time (user + system) of the one over the other's;
  4     FAST channel updates through the library against raw sockets, and
        the raw sender reading the byte-order variable per message as the
        library must (comm_bench BM_LibraryAgainstRawSocket);
  5     OpenGL full redraw, CPU per iteration (panel_opengl_bench);
  6     the panel's dirty-only iteration, CPU per iteration (panel_bench);
        with --old new / old;
  7     TCP intake: the time 1,000 messages of 96 and of 1,000 bytes take
        over the time of 1,000 of 68 bytes, each taken by passes of up to
        50 polls with 1 ms between them (comm_bench
        BM_IntakeLongAgainstShort).

--old names the build directory of an older tree (a Release build with
-DKIVO_BENCH=ON holding app/panel and bench/panel_bench), or a git revision,
which is exported under the build directory and built there first. The
test media are made by the ffmpeg tool under the build directory once.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tools"))
from panel_offscreen import FIRST_ITERATION, NeverRan, Panel  # noqa: E402

FILM_SHOWN = b"FILM SHOWN"
SETTLE_S = 1.0  # after the first drawing, before the memory is read


class Unavailable(Exception):
    pass


# ---------------------------------------------------------------- programs

class Tree:
    """The programs of one build directory, and its source's data folder."""

    def __init__(self, build):
        self.build = os.path.abspath(build)
        self.data = os.path.join(self.source(), "data")

    def source(self):
        try:
            with open(os.path.join(self.build, "CMakeCache.txt")) as f:
                for line in f:
                    if line.startswith("CMAKE_HOME_DIRECTORY:"):
                        return line.split("=", 1)[1].strip()
        except OSError:
            pass
        return ROOT

    def program(self, relative):
        path = os.path.join(self.build, relative)
        if not os.access(path, os.X_OK):
            raise Unavailable(f"{path} is not built")
        return path


def build_old_revision(rev, build_root):
    """Exports the revision's tree and builds its panel and panel_bench."""
    commit = subprocess.run(["git", "-C", ROOT, "rev-parse", "--verify", rev + "^{commit}"],
                            capture_output=True, text=True)
    if commit.returncode != 0:
        sys.exit(f"ratios: --old {rev}: neither a build directory nor a git revision")
    commit = commit.stdout.strip()
    # Absolute, because the compiler cache refuses a relative base folder.
    base = os.path.abspath(os.path.join(build_root, "old-" + commit[:12]))
    source, build = os.path.join(base, "src"), os.path.join(base, "bench")
    if not os.path.isdir(source):
        os.makedirs(source + ".part", exist_ok=True)
        archive = subprocess.Popen(["git", "-C", ROOT, "archive", commit], stdout=subprocess.PIPE)
        subprocess.run(["tar", "-x", "-C", source + ".part"], stdin=archive.stdout, check=True)
        if archive.wait() != 0:
            sys.exit(f"ratios: git archive {commit} failed")
        os.rename(source + ".part", source)
    jobs = os.environ.get("JOBS") or str(len(os.sched_getaffinity(0)))
    env = dict(os.environ, CCACHE_BASEDIR=source)
    print(f"ratios: building {rev} ({commit[:12]}) in {build}", file=sys.stderr)
    subprocess.run(["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DKIVO_TESTS=OFF", "-DKIVO_BENCH=ON"], env=env, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j", jobs, "--target", "panel", "panel_bench"], env=env, check=True)
    return build


# ---------------------------------------------------------------- measures

def panel_start(program, options, data, until=FIRST_ITERATION):
    """Exec to the first drawing (ms), then resident and peak memory (MB)."""
    p = Panel(program, options, data, until)
    try:
        p.drain(SETTLE_S)
        return p.first_iteration_ms, p.status_kb("VmRSS") / 1024.0, p.status_kb("VmHWM") / 1024.0
    finally:
        p.stop()


def cpu_seconds(argv, core):
    """User + system time of argv run whole on one core; raises when it fails."""
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(["taskset", "-c", str(core), *argv], stdin=subprocess.DEVNULL, stdout=null,
                                 stderr=subprocess.PIPE)
        err = child.stderr.read()
        _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise Unavailable(f"{argv[0]} failed: {err.decode(errors='replace').strip()[:200]}")
    return usage.ru_utime + usage.ru_stime


def output_bytes(argv):
    """How many bytes argv writes to its standard output."""
    with subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL) as child:
        n = 0
        while chunk := child.stdout.read(1 << 20):
            n += len(chunk)
    return n


def google_benchmark(program, name, data, counters):
    """The named counters of one Google benchmark's run (None for one it
    did not give)."""
    run = subprocess.run([program, f"--benchmark_filter=^{name}(/|$)", "--benchmark_format=json"],
                         capture_output=True, text=True, env=dict(os.environ, KIVO_DATA=data))
    try:
        entry = json.loads(run.stdout)["benchmarks"][0]
    except (ValueError, KeyError, IndexError):
        raise Unavailable(f"{os.path.basename(program)} {name} gave no result: {run.stderr.strip()[:200]}")
    if entry.get("error_occurred"):
        raise Unavailable(f"{name}: {entry.get('error_message')}")
    return [float(entry[c]) if c in entry else None for c in counters]


def dirty_only_ms(tree):
    """The panel's CPU ms per dirty-only iteration, from the share of a core
    at 60 iterations a second, which older panel_bench programs give too."""
    share = google_benchmark(tree.program("bench/panel_bench"), "BM_PanelIterationDirtyOnly", tree.data,
                             ["core_at_60Hz_%"])[0]
    if share is None:
        raise Unavailable(f"{tree.build}: panel_bench gave no share of a core")
    return share / 60.0 / 100.0 * 1000.0


def ffmpeg_decode(path, out):
    """The ffmpeg tool's command that decodes path to planar YUV on one thread."""
    # Passed through, each decoded picture is written once: by default the
    # tool repeats the last to fill the film's nominal length.
    return ["ffmpeg", "-nostdin", "-loglevel", "error", "-threads", "1", "-i", path, "-fps_mode", "passthrough",
            "-f", "rawvideo", "-pix_fmt", "yuv420p", "-y", out]


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", *args], check=True)


# MPEG-1 films: the whole picture pans across the test pattern, so that
# every macroblock moves, with I and P pictures only or with two B pictures
# between them, at PAL and CIF sizes.
# The films are long enough (40 and 80 s) that the tool's own start, about
# 0.1 s of processor time, is a small part of its run.
MPEG_FILMS = [
    ("720x576 I+P", "720x576", 1000, 0, "5M"),
    ("720x576 I+P+B", "720x576", 1000, 2, "5M"),
    ("352x288 I+P", "352x288", 2000, 0, "1500k"),
    ("352x288 I+P+B", "352x288", 2000, 2, "1500k"),
]


def make_media(folder):
    os.makedirs(folder, exist_ok=True)
    made = {}
    for label, size, frames, b_frames, rate in MPEG_FILMS:
        path = os.path.join(folder, f"pan_{size}_b{b_frames}_{frames}.m1v")
        if not os.path.exists(path):
            ffmpeg("-f", "lavfi", "-i", f"testsrc2=size={size}:rate=25,scroll=horizontal=0.003:vertical=0.002",
                   "-frames:v", str(frames), "-c:v", "mpeg1video", "-b:v", rate, "-g", "12", "-bf", str(b_frames),
                   path + ".part.m1v")
            os.rename(path + ".part.m1v", path)
        made[label] = path
    film = os.path.join(folder, "film_320x240.avi")
    if not os.path.exists(film):
        ffmpeg("-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "60", "-c:v", "mpeg4", "-q:v", "4",
               "-g", "25", film + ".part.avi")
        os.rename(film + ".part.avi", film)
    made["film"] = film
    return made


# ---------------------------------------------------------------- the table

class Row:
    def __init__(self, figure, target=None, holds=None, digits=1):
        self.figure, self.target, self.holds, self.digits = figure, target, holds, digits
        self.values, self.problem = [], None

    def line(self):
        if self.problem or not self.values:
            return f"{self.figure:58} unavailable: {self.problem or 'not measured'}"
        d = self.digits
        m = statistics.median(self.values)
        spread = f"{min(self.values):.{d}f} / {m:.{d}f} / {max(self.values):.{d}f}"
        holds = "-" if self.holds is None else ("yes" if self.holds(m) else "NO")
        return f"{self.figure:58} {spread:26} {self.target or '-':10} {holds}"


def measure(rows, key, thunk):
    """Runs thunk; its values go to the rows of key that are shown; a
    failure is named in them."""
    try:
        values = thunk()
    except (Unavailable, NeverRan, OSError, subprocess.SubprocessError) as e:
        said = " ".join(str(e).split())
        for k in key:
            if k in rows:
                rows[k].problem = rows[k].problem or f"{type(e).__name__}: {said[-200:]}"
        return None
    for k, v in zip(key, values):
        if k in rows and v is not None:
            rows[k].values.append(v)
    return values


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "bench"))
    ap.add_argument("--old", help="build directory or git revision of the tree to compare with")
    ap.add_argument("--rounds", type=int, default=6)
    ap.add_argument("--rows", default="1,2,3,4,5,6,7")
    a = ap.parse_args()
    wanted = {int(r) for r in a.rows.split(",") if r.strip()}
    new = Tree(a.build)
    old = None
    if a.old and wanted & {1, 2, 6}:
        old = Tree(a.old if os.path.isdir(a.old) else build_old_revision(a.old, os.path.dirname(new.build)))
    media = make_media(os.path.join(new.build, "bench-media")) if wanted & {1, 2, 3} else {}
    core = max(os.sched_getaffinity(0))

    R = {}

    def row(key, *args, **kw):
        R[key] = Row(*args, **kw)

    at_most = lambda t: (lambda m: m <= t)  # noqa: E731
    at_least = lambda t: (lambda m: m >= t)  # noqa: E731
    for number, key, figure, unit, limit in ((1, "start", "exec to first drawing", "ms", 60),
                                             (2, "rss", "resident 1 s after drawing", "MB", 30)):
        if number not in wanted:
            continue
        row(key, f"{number} panel, {figure}, WinGDI ({unit})", f"<= {limit}", at_most(limit))
        if old:
            row(key + "_old", f"  old panel, the same ({unit})")
            row(key + "_ratio", "  new / old", digits=2)
        row(key + "_gl", f"  -OpenGL ({unit})")
        row(key + "_avi", f"  panel_avi, playing an AVI{', to first film frame' if number == 1 else ''} ({unit})")
    if 3 in wanted:
        for label, *_ in MPEG_FILMS:
            row(("mpeg", label), f"3 MPEG-1 {label}: mpgdecode / ffmpeg CPU", "<= 1.0", at_most(1.0), digits=2)
    if 4 in wanted:
        row("comm", "4 FAST updates, library / raw socket rate", ">= 0.9", at_least(0.9), digits=2)
        row("comm_read", "  raw socket reading KIVO_COMM_SWAP per message / raw", digits=2)
    if 5 in wanted:
        row("gl_full", "5 OpenGL full redraw, CPU per iteration (ms)", "<= 30", at_most(30))
        row("gdi_full", "  WinGDI full redraw in the same run (ms)", digits=2)
    if 6 in wanted:
        if old:
            row("dirty_ratio", "6 panel dirty-only iteration CPU, new / old", "<= 1.02", at_most(1.02), digits=3)
            row("dirty", "  new (ms)", digits=3)
            row("dirty_old", "  old (ms)", digits=3)
        else:
            row("dirty", "6 panel dirty-only iteration CPU (ms; new / old needs --old)", digits=3)
    if 7 in wanted:
        row("intake_96", "7 TCP intake time, 96-byte / 68-byte messages", "<= 1.2", at_most(1.2), digits=2)
        row("intake_1000", "  1,000-byte / 68-byte messages", digits=2)

    # The checks that do not count: the page cache warmed, the decoders'
    # outputs of the same length.
    if wanted & {1, 2}:
        for tree in [new] + ([old] if old else []):
            measure(R, [], lambda: panel_start(tree.program("app/panel"), [], tree.data))
        measure(R, [], lambda: panel_start(new.program("app/panel"), ["-OpenGL"], new.data))
        measure(R, [], lambda: panel_start(new.program("bench/panel_avi"), [media["film"]], new.data, FILM_SHOWN))
    if 3 in wanted:
        for label, *_ in MPEG_FILMS:
            def same_length(label=label):
                mine = output_bytes([new.program("tools/mpgdecode"), media[label], "/dev/stdout"])
                theirs = output_bytes(ffmpeg_decode(media[label], "pipe:1"))
                if mine != theirs or mine == 0:
                    raise Unavailable(f"mpgdecode wrote {mine} bytes, ffmpeg {theirs}")
                return []
            measure(R, [("mpeg", label)], same_length)

    for n in range(a.rounds):
        print(f"ratios: round {n + 1} of {a.rounds}", file=sys.stderr)
        if wanted & {1, 2}:
            def start_pair():
                mine = panel_start(new.program("app/panel"), [], new.data)
                if not old:
                    return [mine[0], mine[1]]
                theirs = panel_start(old.program("app/panel"), [], old.data)
                return [mine[0], mine[1], theirs[0], theirs[1], mine[0] / theirs[0], mine[1] / theirs[1]]
            keys = ["start", "rss"] + (["start_old", "rss_old", "start_ratio", "rss_ratio"] if old else [])
            measure(R, keys, start_pair)
            measure(R, ["start_gl", "rss_gl"], lambda: panel_start(new.program("app/panel"), ["-OpenGL"], new.data)[:2])
            measure(R, ["start_avi", "rss_avi"],
                    lambda: panel_start(new.program("bench/panel_avi"), [media["film"]], new.data, FILM_SHOWN)[:2])
        if 3 in wanted:
            for label, *_ in MPEG_FILMS:
                def decode_pair(label=label):
                    mine = cpu_seconds([new.program("tools/mpgdecode"), media[label], "/dev/null"], core)
                    theirs = cpu_seconds(ffmpeg_decode(media[label], "/dev/null"), core)
                    return [mine / theirs]
                if not R[("mpeg", label)].problem:
                    measure(R, [("mpeg", label)], decode_pair)
        if 4 in wanted:
            measure(R, ["comm", "comm_read"],
                    lambda: google_benchmark(new.program("bench/comm_bench"), "BM_LibraryAgainstRawSocket", new.data,
                                             ["ratio", "raw_reading_swap_ratio"]))
        if 5 in wanted:
            measure(R, ["gl_full", "gdi_full"],
                    lambda: google_benchmark(new.program("bench/panel_opengl_bench"), "BM_PanelIterationOpenGl",
                                             new.data, ["cpu_ms", "gdi_full_ms"]))
        if 6 in wanted:
            def dirty_pair():
                mine = dirty_only_ms(new)
                if not old:
                    return [mine]
                theirs = dirty_only_ms(old)
                return [mine / theirs, mine, theirs]
            measure(R, ["dirty_ratio", "dirty", "dirty_old"] if old else ["dirty"], dirty_pair)
        if 7 in wanted:
            measure(R, ["intake_96", "intake_1000"],
                    lambda: google_benchmark(new.program("bench/comm_bench"), "BM_IntakeLongAgainstShort", new.data,
                                             ["ratio_96", "ratio_1000"]))

    print(f"{a.rounds} rounds, min / median / max; a target holds when the median meets it"
          + (f"; old: {old.build}" if old else ""))
    print(f"{'figure':58} {'min / median / max':26} {'target':10} holds?")
    for r in R.values():
        print(r.line())
    return 0


if __name__ == "__main__":
    sys.exit(main())
