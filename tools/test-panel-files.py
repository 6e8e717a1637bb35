#!/usr/bin/env python3
"""Every file the panel reads or writes, replaced by something that is not a
plain file it may use.

    test-panel-files.py <panel>

For each file the run reads at start, writes at exit or reads on a peer's
request (the network file, a channel file read for a local exchange client,
KIVO.INI, the shared-memory key file, the object log, font.map and
Services.txt), the panel runs on SDL's offscreen driver in a data folder of
its own with that file made into each of: a link to /dev/zero, a named pipe,
a directory, a link to nothing, a link to itself, a sparse 300 MB file, and a
plain file nobody may write. For each:
  - the file is named in a clear message (when the run reads it at all);
  - the run goes on, or ends by itself, as it does for a missing or bad file;
  - a run that goes on ends on SIGTERM through its own loop (code 0: a run
    stuck elsewhere would be ended by the watchdog with code 143);
  - nothing is truncated or written through a link.
Every wait is bounded by a ceiling only a hung panel reaches.
"""
import concurrent.futures
import importlib
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
dde = importlib.import_module("test-panel-dde")  # the local exchange's frames and waits
remote = importlib.import_module("test-panel-remote")  # a free port on loopback

CEILING = 60  # seconds; only a hung panel reaches it
HUGE = 300 << 20


def make_zero(path):
    os.symlink("/dev/zero", path)


def make_pipe(path):
    os.mkfifo(path)


def make_directory(path):
    os.mkdir(path)


def make_dangling(path):
    os.symlink(path + ".nowhere", path)


def make_loop(path):
    os.symlink(path, path)


def make_huge(path):
    with open(path, "w"):
        pass
    os.truncate(path, HUGE)


def make_kept(text):
    def make(path):
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o444)
    return make


# kind: (maker, why the file is refused as the messages say, None when it is
# a plain file that is read as it is)
KINDS = {
    "/dev/zero": (make_zero, "it is a device"),
    "named pipe": (make_pipe, "it is a named pipe"),
    "directory": (make_directory, "it is a directory"),
    "dangling link": (make_dangling, "it is a link to a file that does not exist"),
    "looping link": (make_loop, "it is a link that leads back to itself"),
    "huge": (make_huge, "it is larger than the run reads"),
    "read-only": (None, None),
}

NETWORK = "panel 1 127.0.0.1 TCP_%d\n"
CHANNEL = "SCOPE SESSION\nTYPE FAST\nvalue 1 F\n"


# Each file: where it lives (under the run's folder), the options that make
# the run use it, what a refusal says after the reason, the text of its
# read-only form, whether the run ends when it is refused, and what else a
# case needs.
FILES = [
    dict(name="network file", path="data/net", options=["-ethernet"], outcome="it is not read",
         kept="# no hosts\n", ends=True),
    dict(name="channel file", path="data/Needle.CHA", options=["-ethernet", "-dde"], outcome="it is not read",
         kept=CHANNEL, network=True, ask_channel="Needle"),
    # The panel defines no channels of its own that a profile could link:
    # it never opens these two, and must go on whatever is there.
    dict(name="KIVO.INI", path="data/KIVO.INI", options=["-dde"], outcome=None, kept="[panel$DDE]\n"),
    dict(name="Services.txt", path="data/Extensions/Services.txt", options=[], outcome=None, kept="#\n"),
    # The key file is never read, only locked: a huge one serves.
    dict(name="key file", path="data/filekeys/shmem", options=["-shmem"], outcome="no shared memory is used",
         kept="", ends=True, size_free=True),
    dict(name="font.map", path="font.map", shown="./font.map", options=[], outcome="it is taken as missing",
         kept="# no fonts\n"),
    dict(name="object log", path="panel - WinGDI.OBL", shown="panel - WinGDI.OBL", options=["-oblog"],
         outcome="it is taken as missing", kept="frame MAIN\n   object x \n", log=True),
]


def snapshot(path):
    """What must not change: the entry's kind, size and text (for a plain file)."""
    try:
        s = os.lstat(path)
    except FileNotFoundError:
        return None
    text = None
    if stat.S_ISREG(s.st_mode) and s.st_size < (1 << 20):
        with open(path, "rb") as f:
            text = f.read()
    return stat.S_IFMT(s.st_mode), s.st_size, text, os.readlink(path) if stat.S_ISLNK(s.st_mode) else None


def catches_sigterm(pid):
    """True once the process handles SIGTERM (its window system is up)."""
    try:
        with open("/proc/%d/status" % pid) as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
    except OSError:
        return False
    return fields.get("State", "").strip()[:1] != "Z" and (int(fields.get("SigCgt", "0"), 16) >> 14) & 1


def run_case(panel, data_dir, spec, kind):
    maker, why = KINDS[kind]
    problems = []
    work = tempfile.mkdtemp(prefix="panel_files_")
    try:
        os.chmod(work, 0o700)
        data = os.path.join(work, "data")
        os.makedirs(os.path.join(data, "Extensions"))
        os.makedirs(os.path.join(data, "filekeys"))
        os.symlink(os.path.join(data_dir, "html"), os.path.join(data, "html"))
        shutil.copy(os.path.join(data_dir, "ps.prolog"), data)
        if spec.get("network"):
            with open(os.path.join(data, "net"), "w") as f:
                f.write(NETWORK % remote.free_port())
        target = os.path.join(work, spec["path"])
        if maker:
            maker(target)
        else:
            make_kept(spec["kept"])(target)
        if kind == "huge" and spec.get("size_free"):
            why = None
        before = snapshot(target)
        shown = spec.get("shown", target)
        refusal = "%s cannot be read (%s); %s\n" % (shown, why, spec["outcome"]) if why and spec["outcome"] else None
        ends = spec.get("ends") and (why is not None or spec["name"] == "network file")
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", XDG_RUNTIME_DIR=work, KIVO_DATA=data,
                   KIVO_NETWORK="net")
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "KIVO_COMM_SWAP", "KIVO_PROTO", "YRT_CHANNEL_PATHS"):
            env.pop(name, None)
        log = os.path.join(work, "panel.err")
        with open(log, "w") as err:
            p = subprocess.Popen([panel] + spec["options"], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                 stderr=err, stdin=subprocess.DEVNULL)

        def text():
            with open(log, errors="replace") as f:
                return f.read()

        try:
            if ends:
                try:
                    code = p.wait(timeout=CEILING)
                except subprocess.TimeoutExpired:
                    code = None
                if code in (None, 0):
                    problems.append("the run did not end by itself (code %s)" % code)
            else:
                if not dde.wait_for(lambda: catches_sigterm(p.pid) or p.poll() is not None, CEILING):
                    problems.append("the panel never came up")
                if spec.get("ask_channel"):
                    service = os.path.join(work, "kivo-dde", "panel")
                    if not dde.wait_for(lambda: os.path.exists(service) or p.poll() is not None, CEILING):
                        problems.append("the exchange never served")
                    else:
                        try:
                            c = dde.Conversation(service, spec["ask_channel"])
                            c.sock.settimeout(CEILING)
                            c.request("value")
                            c.close()
                        except (OSError, EOFError, RuntimeError) as e:
                            problems.append("the channel's client was not answered: %s" % e)
                if refusal and not dde.wait_for(lambda: refusal in text() or p.poll() is not None, CEILING):
                    problems.append("no message naming the file")
                if p.poll() is not None:
                    problems.append("the run ended by itself (code %s)" % p.returncode)
                p.send_signal(signal.SIGTERM)
                try:
                    code = p.wait(timeout=CEILING)
                except subprocess.TimeoutExpired:
                    code = None
                if code != 0:
                    problems.append("SIGTERM did not end the run through its loop (code %s)" % code)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
        messages = text()
        if refusal and refusal not in messages:
            problems.append("no message naming the file")
        if spec.get("log"):
            if why:
                written = "it was not read at start" if kind != "dangling link" else "it is a link"
            else:
                written = "the run may not replace it"
            expected = "%s is not written (%s)\n" % (shown, written)
            if expected not in messages:
                problems.append("no message at exit: %r" % expected)
        if snapshot(target) != before:
            problems.append("the file changed: %r -> %r" % (before, snapshot(target)))
        if kind == "dangling link" and os.path.lexists(target + ".nowhere"):
            problems.append("a file was made through the link")
        leftovers = [n for n in os.listdir(os.path.dirname(target)) if ".OBL." in n]
        if leftovers:
            problems.append("temporary files left: %s" % leftovers)
        if problems:
            problems.append("--- standard error:\n" + messages)
        return problems
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    panel = os.path.abspath(sys.argv[1])
    data_dir = os.environ.get("KIVO_DATA") or os.path.join(HERE, "..", "data")
    cases = [(spec, kind) for spec in FILES for kind in KINDS]
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = pool.map(lambda c: (c, run_case(panel, data_dir, *c)), cases)
        for (spec, kind), problems in results:
            label = "%s as %s" % (spec["name"], kind)
            if problems:
                failed += 1
                print("FAIL %s:\n  %s" % (label, "\n  ".join(problems)))
            else:
                print("ok   %s" % label)
    print("%d of %d cases failed" % (failed, len(cases)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
