#!/usr/bin/env python3
"""Peers run the panel's action routines by number and send it input events.

    test-panel-remote.py <panel>

A peer written here from the wire format, byte for byte (a big-endian host:
revision 1, every multi-byte field in network order), meets hard links of
the panel started with -ethernet -trace_logic on loopback under the
offscreen video driver, and checks on the panels' trace and on its socket:
  - 4 Hide_Object and 24 Drive_Dial run on the panel's air-speed dial;
  - 11 Rotate_Frame's 16-bit angle arrives whole;
  - 208 Contains_Root_Crt is answered with the call's request id;
  - 215 gathers 250 bytes over three messages and writes them once (the
    write of a channel no file defines reports it once);
  - a hostile call (an unterminated name) is reported and dropped, and the
    panel goes on answering; 79 Exit_Re ends it;
  - a SWITCH event of "alpha" reaches the ATN of the panel "beta" as
    "alpha!MAIN.switch_sw1", unprefixed with KIVO_OMIT_SRC_ID=alpha, and
    beta (with -broadcast_atn) does not send it on.
Every wait is bounded.
"""
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import traceback

from panel_procs import (Fail, check, free_port, kill_left, log_text, name_panel, print_logs,
                         start_panel, stop_panels, wait_for)


def frame(kind, source, destination, body):
    out = bytes([kind, 1, source, destination, 0, 0]) + struct.pack(">H", len(body)) + body
    return out + b"\xee" * (68 - len(out)) if len(out) < 68 else out


def field(text, width):
    data = text.encode()
    return data + b"\0" * (width - len(data))


def connect(port, seconds=30):
    """A TCP stream to the panel's port on loopback, tried again until the
    panel listens."""
    end = time.monotonic() + seconds
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=2)
        except OSError:
            if time.monotonic() > end:
                raise
            time.sleep(0.1)


def take_message(conn, timeout):
    """The next whole message on conn.tcp, kept whole or in part in
    conn.pending: (type, body, header revision), or (None, None, None)."""
    end = time.monotonic() + timeout
    while True:
        if len(conn.pending) >= 68:
            length = struct.unpack(">H", conn.pending[6:8])[0]
            total = max(68, 8 + length)
            if len(conn.pending) >= total:
                message = conn.pending[0], conn.pending[8:8 + length], conn.pending[1]
                conn.pending = conn.pending[total:]
                return message
        left = end - time.monotonic()
        if left <= 0:
            return None, None, None
        conn.tcp.settimeout(left)
        try:
            chunk = conn.tcp.recv(65536)
        except socket.timeout:
            return None, None, None
        if not chunk:
            return None, None, None
        conn.pending += chunk


class Peer:
    """The process "name" of the network file, connecting to a panel."""

    def __init__(self, name, nick, panel_nick, port):
        self.nick, self.panel_nick = nick, panel_nick
        self.udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.udp.bind(("127.0.0.1", 0))
        # Ready before the connection is made, and sent at once: the panel
        # drops a connection that stays silent too long.
        body = field(name, 256) + field("127.0.0.1", 256) + field("UDP_%d" % self.udp.getsockname()[1], 256)
        request = frame(61, nick, panel_nick, body)
        self.tcp = connect(port)
        self.tcp.sendall(request)
        self.pending = b""
        kind, _ = self.read(timeout=15)
        if kind != 62:
            raise RuntimeError("no connect reply, got %r" % kind)

    def read(self, timeout=5.0):
        """The next whole message (type, body), or (None, None)."""
        kind, body, _ = take_message(self, timeout)
        return kind, body

    def read_type(self, wanted, timeout=60.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            kind, body = self.read(end - time.monotonic())
            if kind == wanted:
                return body
        return None

    def call(self, number, request, lu="", name="", args=b""):
        body = struct.pack(">iI", number, request) + field(lu, 256) + field(name, 256)
        body += args + b"\0" * (640 - len(args))
        self.tcp.sendall(frame(3, self.nick, self.panel_nick, body))

    def event(self, code, text1="", text2="", text3="", state=0):
        body = struct.pack(">i", code) + field(text1, 256) + field(text2, 256) + field(text3, 100)
        body += b"\0" * 4 + struct.pack(">ii", state, 0)
        self.tcp.sendall(frame(5, self.nick, self.panel_nick, body))

    def close(self):
        self.tcp.close()
        self.udp.close()


def main():
    panel = sys.argv[1]
    work = tempfile.mkdtemp(prefix="panel_remote_")
    procs, logs = [], []
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", KIVO_DATA=work, KIVO_NETWORK="net")
    env.pop("DISPLAY", None)
    env.pop("KIVO_OMIT_SRC_ID", None)

    def start(name, options, log, extra=None):
        target = os.path.join(work, name)
        name_panel(panel, target)
        path = os.path.join(work, log)
        p = start_panel(procs, [target, "-ethernet", "-trace_logic"] + options, dict(env, **(extra or {})), path)
        logs.append(path)
        return p, path

    def stop_all():
        stop_panels(procs)
        del procs[:]

    try:
        # ---- Calls from a peer ------------------------------------------------------
        port = free_port()
        with open(os.path.join(work, "net"), "w") as f:
            f.write("alpha 1 127.0.0.1 TCP_%d\npeer 2 127.0.0.1 TCP_%d\n" % (port, free_port()))
        _, log = start("alpha", [], "alpha.err")
        peer = Peer("peer", 2, 1, port)
        check(wait_for(log, "Communication established with process (peer)"), "the panel did not admit the peer")

        peer.call(4, 1, "MAIN", "air_spd_dl1")
        check(wait_for(log, 'Hide_Object("MAIN", "air_spd_dl1")'), "4 did not run Hide_Object")
        peer.call(5, 2, "MAIN", "air_spd_dl1")
        peer.call(24, 3, "MAIN", "air_spd_dl1", struct.pack(">f", 123.5))
        check(wait_for(log, 'Drive_Dial( "MAIN", "air_spd_dl1", 123.500000 )'), "24 did not drive the dial")
        peer.call(11, 4, "", "MAIN", struct.pack(">h", -90) + b"\x12\x34")
        check(wait_for(log, 'Rotate_Frame("", "MAIN", -90 )'), "11's angle did not arrive whole")

        peer.call(208, 0xC0FFEE, "", "no_such_window")
        reply = peer.read_type(4)
        check(reply is not None and len(reply) == 108, "208 was not answered")
        check(struct.unpack(">I", reply[0:4])[0] == 0xC0FFEE, "208's reply lacks the request id")

        data = bytes(range(250))
        for start_at in (0, 100, 200):
            piece = data[start_at:start_at + 100]
            # The channel's name stands in the first text field after the
            # frame and object names.
            args = field("Engine", 256) + b"\0" * (1044 - 520 - 256) + struct.pack(">i", 250) + b"\0" * 8 + piece
            peer.call(215, 10, "", "", args)
        # No file defines the channel: the one write, after the third piece,
        # reports it once.
        check(wait_for(log, "Engine.CHA"), "215 never wrote the channel")
        # A later call answered: the panel is done with the pieces.
        peer.call(208, 14, "", "fence")
        reply = peer.read_type(4)
        check(reply is not None and struct.unpack(">I", reply[0:4])[0] == 14, "208 was not answered")
        check(log_text(log).count("Engine.CHA") == 1, "215 wrote the channel more than once")

        peer.call(4, 11, "x" * 300, "air_spd_dl1")
        check(wait_for(log, "does not end inside"), "an unterminated name was not reported")
        peer.call(208, 12, "", "again")
        reply = peer.read_type(4)
        check(reply is not None and struct.unpack(">I", reply[0:4])[0] == 12, "the panel stopped answering")
        # 79 Exit_Re still ends the run, a peer's as well.
        peer.call(79, 13)
        try:
            code = procs[-1].wait(timeout=30)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, "79 did not end the panel cleanly (%r)" % code)
        peer.close()
        stop_all()

        # ---- Events between panels -----------------------------------------------------
        for omit, expected in ((None, "alpha!MAIN.switch_sw1"), ("alpha", '"MAIN.switch_sw1"')):
            port_alpha, port_beta = free_port(), free_port()
            with open(os.path.join(work, "net"), "w") as f:
                f.write("alpha 1 127.0.0.1 TCP_%d\nbeta 2 127.0.0.1 TCP_%d\n" % (port_alpha, port_beta))
            # The test plays alpha: beta (the higher nickname) connects to it.
            listener = socket.socket()
            listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            listener.bind(("127.0.0.1", port_alpha))
            listener.listen(1)
            extra = {"KIVO_OMIT_SRC_ID": omit} if omit else {}
            _, log = start("beta", ["-broadcast_atn"], "beta_%s.err" % (omit or "prefixed"), extra)
            listener.settimeout(30)
            conn, _ = listener.accept()
            alpha = Peer.__new__(Peer)
            alpha.tcp, alpha.pending, alpha.nick, alpha.panel_nick = conn, b"", 1, 2
            alpha.udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            alpha.udp.bind(("127.0.0.1", 0))
            kind, _ = alpha.read(15)
            check(kind == 61, "beta did not announce itself")
            body = field("alpha", 256) + field("127.0.0.1", 256) + field("UDP_%d" % alpha.udp.getsockname()[1], 256)
            conn.sendall(frame(62, 1, 2, body))
            check(wait_for(log, "Communication established with process (alpha)"), "beta did not admit alpha")
            alpha.event(100004, "MAIN", "MAIN.switch_sw1", "on", 0)
            check(wait_for(log, 'Generate_Switch(' + ('"' if omit is None else '') + expected),
                  "the switch event did not reach beta as %s" % expected)
            # beta's own events (its LEVEL_CHANGE) may come; the switch must not.
            end = time.monotonic() + 1.5
            while time.monotonic() < end:
                body = alpha.read_type(5, timeout=end - time.monotonic())
                check(body is None or struct.unpack(">i", body[0:4])[0] != 100004, "beta sent a peer's event on")
            alpha.close()
            listener.close()
            stop_all()
        return 0
    except Exception as e:  # the panels' output explains a socket error as well as a failed check
        if isinstance(e, Fail):
            print("FAILED:", e)
        else:
            traceback.print_exc(file=sys.stdout)
        print_logs(logs)
        return 1
    finally:
        kill_left(procs)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
