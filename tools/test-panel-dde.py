#!/usr/bin/env python3
"""The panel serves its channels to other local programs with -dde.

    test-panel-dde.py <panel>

Runs the panel with -dde and the offscreen video driver in a runtime
directory of its own, and speaks the local exchange's frames to it from here
(the layout is documented in platform/dde/dde.h):
  - the System topic answers its four items, and a member of the Stimulation
    channel answers a number;
  - a program that asks and asks and reads none of the answers holds up no
    one: a program beside it is answered within a second throughout, the
    careless one is dropped once its answers pass the bound, and the panel
    says so once; a broken frame is said too;
  - a second panel of the same name cannot register and says so;
  - a killed panel's socket is replaced by the next panel that starts;
  - a panel ended by SIGTERM leaves no socket behind.
Every wait is bounded; a panel that never answers fails the test.
"""
import os
import signal
import socket
import struct
import sys
import time

from panel_procs import log_text, panel_work, print_logs, start_panel, stop_panels

CONNECT, REQUEST, ANSWER = 1, 2, 8


def frame(kind, ident, *fields):
    body = bytes([kind]) + struct.pack(">I", ident) + b"".join(struct.pack(">I", len(f)) + f for f in fields)
    return struct.pack(">I", len(body)) + body


def read_frame(sock):
    def exactly(n):
        data = b""
        while len(data) < n:
            chunk = sock.recv(n - len(data))
            if not chunk:
                raise EOFError("the panel ended the conversation")
            data += chunk
        return data

    length = struct.unpack(">I", exactly(4))[0]
    body = exactly(length)
    kind, ident = body[0], struct.unpack(">I", body[1:5])[0]
    fields, at = [], 5
    while at < len(body):
        n = struct.unpack(">I", body[at:at + 4])[0]
        fields.append(body[at + 4:at + 4 + n])
        at += 4 + n
    return kind, ident, fields


class Conversation:
    def __init__(self, path, topic):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(10)
        self.sock.connect(path)
        self.ident = 0
        status, _ = self.ask(CONNECT, topic.encode())
        if not status:
            raise RuntimeError("topic %s refused" % topic)

    def ask(self, kind, *fields):
        self.ident += 1
        self.sock.sendall(frame(kind, self.ident, *fields))
        while True:
            k, ident, got = read_frame(self.sock)
            if k == ANSWER and ident == self.ident:
                return got[0] == b"\x01", (got[1] if len(got) > 1 else b"")

    def request(self, item):
        ok, data = self.ask(REQUEST, item.encode())
        return data.rstrip(b"\0").decode(errors="replace") if ok else None

    def close(self):
        self.sock.close()


UNREAD = "DDE: conversation ended: the other program does not read what it is sent"
BROKEN = "DDE: conversation ended: broken frame"


def careless_clients(service, log):
    reader = Conversation(service, "System")
    silent = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    silent.connect(service)
    silent.sendall(frame(CONNECT, 1, b"System"))
    silent.setblocking(False)
    bite = b"".join(frame(REQUEST, 2 + i, b"Status") for i in range(2048))
    pending, asked, slowest, dropped = b"", 0, 0.0, False
    end = time.monotonic() + 120
    # Far more answers than the socket and the panel's queue hold together.
    while not dropped and asked < 400000 and time.monotonic() < end:
        if not pending:
            pending, asked = bite, asked + 2048
        try:
            pending = pending[silent.send(pending):]
        except BlockingIOError:
            pass
        except OSError:
            dropped = True
        start = time.monotonic()
        try:
            status = reader.request("Status")
        except OSError as e:
            print("the reader was not answered after %d unread requests: %s" % (asked, e))
            return False
        slowest = max(slowest, time.monotonic() - start)
        if status != "Ready" or slowest >= 1.0:
            print("after %d unread requests the reader got %r in %.2f s" % (asked, status, slowest))
            return False
        dropped = dropped or UNREAD in log_text(log)
    silent.close()
    ok = True
    if not dropped or not wait_for(lambda: UNREAD in log_text(log)):
        print("a program reading nothing was never dropped (%d requests)" % asked); ok = False
    elif log_text(log).count(UNREAD) != 1:
        print("the drop was said %d times" % log_text(log).count(UNREAD)); ok = False
    broken = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    broken.connect(service)
    broken.sendall(b"\xff\xff\xff\xff\x01")
    if not wait_for(lambda: BROKEN in log_text(log)):
        print("a broken frame was not said"); ok = False
    broken.close()
    if reader.request("Status") != "Ready":
        print("the reader is no longer answered"); ok = False
    reader.close()
    return ok


def wait_for(predicate, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.1)
    return False


def main():
    panel = sys.argv[1]
    with panel_work("panel_dde_") as (work, procs):
        os.chmod(work, 0o700)
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", XDG_RUNTIME_DIR=work)
        env.pop("DISPLAY", None)
        service = os.path.join(work, "kivo-dde", "panel")

        def start(log):
            return start_panel(procs, [panel, "-dde"], env, os.path.join(work, log))

        def serving():
            try:
                Conversation(service, "System").close()
                return True
            except OSError:
                return False

        ok = True
        first = start("first.err")
        if not wait_for(serving):
            print("the panel never served"); ok = False
        if ok:
            c = Conversation(service, "System")
            answers = {item: c.request(item) for item in ("Topics", "SysItems", "Status", "Formats")}
            expected = {"Topics": "System", "SysItems": "Topics\tSysItems\tStatus\tFormats", "Status": "Ready",
                        "Formats": "TEXT"}
            if answers != expected:
                print("System topic:", answers); ok = False
            c.close()
            c = Conversation(service, "Stimulation")
            value = c.request("sin_1_0_Hz")
            try:
                float(value)
            except (TypeError, ValueError):
                print("Stimulation member:", repr(value)); ok = False
            if c.request("no_such_member") is not None:
                print("an unknown member was answered"); ok = False
            c.close()
            ok = careless_clients(service, os.path.join(work, "first.err")) and ok
        if ok:
            second = start("second.err")
            if not wait_for(lambda: "Register service name failed." in log_text(os.path.join(work, "second.err"))):
                print("a second panel of the same name registered"); ok = False
            second.send_signal(signal.SIGTERM)
            second.wait(timeout=30)
        if ok:
            first.kill()
            first.wait(timeout=30)
            if not os.path.exists(service):
                print("the killed panel's socket is gone already: nothing to replace"); ok = False
            third = start("third.err")
            if not wait_for(serving):
                print("the stale socket was not replaced"); ok = False
            if "Register service name failed." in log_text(os.path.join(work, "third.err")):
                print("the next panel could not register"); ok = False
        if None in stop_panels(procs):
            print("a panel did not end on SIGTERM"); ok = False
        if ok and os.path.exists(service):
            print("the service's socket outlived the panel that ended cleanly"); ok = False
        if not ok:
            print_logs(os.path.join(work, log) for log in ("first.err", "second.err", "third.err"))
            return 1
        return 0


if __name__ == "__main__":
    sys.exit(main())
