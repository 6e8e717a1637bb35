"""Panels that the end-to-end tests run as processes of their own, and what
the tests read from them: each under a name of its own (a panel is the
process named after its program), stopped as a user stops it, and its
standard error read as a log file. Every wait is bounded."""
import contextlib
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

SANITIZER_REPORTS = ("AddressSanitizer", "LeakSanitizer", "runtime error:")


class Fail(Exception):
    pass


def check(ok, what):
    if not ok:
        raise Fail(what)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def log_text(path):
    with open(path, errors="replace") as f:
        return f.read()


def wait_for(path, text, count=1, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if log_text(path).count(text) >= count:
            return True
        time.sleep(0.05)
    return False


def print_logs(logs):
    """The end of each panel's output, after a failure."""
    for path in logs:
        if os.path.exists(path):
            print("==", os.path.basename(path))
            print(log_text(path)[-3000:])


def sanitizer_report(path):
    text = log_text(path)
    return any(report in text for report in SANITIZER_REPORTS)


def name_panel(panel, target):
    """The panel's program again at target, a hard link where the file
    system allows one, so that it runs as the process of that name."""
    if os.path.exists(target):
        return
    try:
        os.link(panel, target)
    except OSError:
        shutil.copy2(panel, target)


@contextlib.contextmanager
def panel_work(prefix):
    """A folder of the test's own and the list of the panels it starts;
    however the test ends, no panel outlives it and the folder goes."""
    work = tempfile.mkdtemp(prefix=prefix)
    procs = []
    try:
        yield work, procs
    finally:
        kill_left(procs)
        shutil.rmtree(work, ignore_errors=True)


def start_panel(procs, argv, env, log):
    """A panel started with its standard error written to the file log and
    its output dropped, added to procs so that the test's end stops it."""
    with open(log, "w") as err:
        p = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=err)
    procs.append(p)
    return p


def stop_panels(procs, seconds=30):
    """SIGTERM to every panel still running, then each one's exit code:
    None for one that did not end in time and was killed."""
    for p in procs:
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
    codes = []
    for p in procs:
        try:
            codes.append(p.wait(timeout=seconds))
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
            codes.append(None)
    return codes


def kill_left(procs):
    """After a failure: no panel outlives its test."""
    for p in procs:
        if p.poll() is None:
            p.kill()
            p.wait()
