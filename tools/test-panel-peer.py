#!/usr/bin/env python3
"""The panel's instruments follow a peer's channels.

    test-panel-peer.py <panel>

The panel runs with -ethernet under an X server of its own, with a network
file and two channel files in a temporary KIVO_DATA: "Needle" (FAST, one
float) and "Readout" (QUEUED, one float), both produced by the process
"peer" and consumed by "panel". The test plays the peer, written byte for
byte from the wire format: it plugs the vertical-speed needle to Needle and
the altitude tape and readout to Readout by calling 247 Connect_Plug1, answers
the panel's begin-read with its begin-write, and writes values, FAST ones
over UDP and QUEUED ones over TCP, with bodies in network order and in
little-endian order (flagged in the header). It checks that:
  - the readout's text (39 Get_Field) is the peer's value;
  - on screenshots, the needle and the altitude instrument change when the
    value does, and a value sent again in the other byte order brings back
    exactly the picture it had;
  - the other way, each click on the switch, whose plug the peer connects to
    the FAST channel "Switch" it reads, reaches the peer;
  - the peer's 199 Print_Crt writes an EPS file of the panel in the folder
    it names, which Ghostscript (when installed) renders as the panel;
  - messages that break the rules (a data message for an id never
    announced, one whose length runs past the datagram, a control message
    whose names do not end, a header of another revision) leave the panel
    running and following;
  - the peer leaving, in the middle of a message, does not end the panel,
    and a peer that returns is asked again for its channels and is followed
    again;
  - closing the window ends the panel with code 0 and no sanitizer report.
Every wait is bounded. Exits 77 (skipped) when Xvfb, xdotool or
ImageMagick's import is missing.
"""
import importlib
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import traceback

from panel_procs import Fail, check, free_port, log_text, sanitizer_report, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))


# The other tests are modules of this script's own folder, where imports look first.
show = importlib.import_module("test-panel-show")  # the X server, screenshots and the frame's mapping
remote = importlib.import_module("test-panel-remote")  # message framing and texts in fields
frame, field = remote.frame, remote.field

PANEL_NICK, PEER_NICK = 1, 2
# Channel ids the peer chose for its channels.
IDS = {"Needle": 3, "Readout": 7}
# What each channel drives, and that instrument's extent in world units.
NEEDLE = ("vert_spd_dl1", show.INSTRUMENTS["vert_spd"])
ALTITUDE = (("alt_tp1", "alt_of1"), show.INSTRUMENTS["alt_go"])

BIG, LITTLE = 1, 0x81  # header revision bytes: bit 7 flags a little-endian body


def control_body(operation, name, channel_id):
    return struct.pack(">HB", 1, operation) + name.encode() + b"\0\0" + struct.pack(">hH", channel_id, 0)


def parse_control(body):
    """(operation, name, id) of a one-section control message, or None."""
    try:
        operation = body[2]
        end = body.index(b"\0", 3)
        name = body[3:end].decode()
        end_local = body.index(b"\0", end + 1)
        channel_id = struct.unpack(">h", body[end_local + 1:end_local + 3])[0]
        return operation, name, channel_id
    except (ValueError, IndexError, struct.error):
        return None


class Peer:
    """The process "peer": its TCP stream to the panel and its UDP socket."""

    def __init__(self, port):
        self.udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.udp.bind(("127.0.0.1", 0))
        self.pending = b""
        # Channels whose begin-read carried the peer's id: the panel reads them.
        self.read_by_panel = set()
        # The panel's ids of the channels it writes, and their last values.
        self.panel_ids, self.values = {}, {}
        self.revision = BIG
        self.requests = 0
        # The request is ready before the connection is made, and goes out
        # at once: the panel drops a connection that stays silent too long.
        body = field("peer", 256) + field("127.0.0.1", 256) + field("UDP_%d" % self.udp.getsockname()[1], 256)
        request = frame(61, PEER_NICK, PANEL_NICK, body)
        self.tcp = remote.connect(port)
        self.tcp.sendall(request)
        kind, answer = self.read(timeout=15)
        check(kind == 62, "no connect reply, got %r" % kind)
        service = answer[512:768].split(b"\0")[0].decode()
        check(service.startswith("UDP_"), "the connect reply names no UDP port (%r)" % service)
        self.panel_udp = ("127.0.0.1", int(service[4:]))

    def read(self, timeout=5.0):
        """The next whole TCP message (type, body), or (None, None)."""
        kind, body, revision = remote.take_message(self, timeout)
        if kind is not None:
            self.revision = revision
        return kind, body

    def serve(self, kind, body):
        """Answers the panel's control messages as the producer of Needle and
        Readout and the reader of Switch, and keeps Switch's values; other
        messages are handed back."""
        if kind == 1 and len(body) >= 8:
            channel_id, length = struct.unpack(">HH", body[0:4])
            if channel_id in self.panel_ids and length == 4:
                order = "<f" if self.revision & 0x80 else ">f"
                self.values[self.panel_ids[channel_id]] = struct.unpack(order, body[4:8])[0]
            return None
        if kind != 0:
            return kind, body
        control = parse_control(body)
        if control is None:
            return None
        operation, name, channel_id = control
        if name in IDS and operation == 0:
            if channel_id == -1:
                self.send_tcp(0, control_body(1, name, IDS[name]))
            elif channel_id == IDS[name]:
                self.read_by_panel.add(name)
        elif name == "Switch" and operation == 1:
            # The panel begins writing: the peer reads, under the panel's id.
            self.panel_ids[channel_id] = name
            self.send_tcp(0, control_body(0, name, channel_id))
        return None

    def pump(self, until, seconds=30):
        """Serves the panel until until(message) answers true for a message
        or, with message None, for the state; the message or None."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if until(None):
                return True
            try:
                datagram = self.udp.recv(65536, socket.MSG_DONTWAIT)
            except BlockingIOError:
                datagram = None
            if datagram and len(datagram) >= 8:
                self.revision = datagram[1]
                self.serve(datagram[0], datagram[8:8 + struct.unpack(">H", datagram[6:8])[0]])
                continue
            kind, body = self.read(min(0.05, max(end - time.monotonic(), 0.01)))
            if kind is None:
                continue
            other = self.serve(kind, body)
            if other and until(other):
                return other
        return None

    def send_tcp(self, kind, body, revision=BIG):
        out = bytearray(frame(kind, PEER_NICK, PANEL_NICK, body))
        out[1] = revision
        self.tcp.sendall(bytes(out))

    def send_udp(self, kind, body, revision=BIG):
        out = bytes([kind, revision, PEER_NICK, PANEL_NICK, 0, 0]) + struct.pack(">H", len(body)) + body
        self.udp.sendto(out, self.panel_udp)

    def call(self, number, lu="", name="", args=b""):
        self.requests += 1
        body = struct.pack(">iI", number, self.requests) + field(lu, 256) + field(name, 256)
        self.send_tcp(3, body + args + b"\0" * (640 - len(args)))
        return self.requests

    def connect_plug(self, obj, channel, member):
        # 247 Connect_Plug1: plug at 520, channel at 528, member at 784, index at 1040.
        args = struct.pack(">ii", 0, 0) + field(channel, 256) + field(member, 256) + struct.pack(">i", 0)
        self.call(247, "MAIN", obj, args)

    def set_conversion(self, obj, scale, offset):
        # 86 Set_Plug_Connection: plug at 520, flags at 1052 (1 scale, 2
        # offset), scale at 1040, offset at 1044, period at 1048.
        args = struct.pack(">i", 0) + b"\0" * 516 + struct.pack(">ffi", scale, offset, 0) + b"\3"
        self.call(86, "MAIN", obj, args)

    def get_field(self, obj):
        request = self.call(39, "MAIN", obj)
        reply = self.pump(lambda m: m is not None and m[0] == 4 and struct.unpack(">I", m[1][0:4])[0] == request,
                          seconds=15)
        check(reply, "39 Get_Field(%s) was not answered" % obj)
        return reply[1][4:104].split(b"\0")[0].decode(errors="replace")

    def write(self, channel, value, revision):
        """One complete block: FAST data over UDP, QUEUED over TCP."""
        data = struct.pack(">f" if revision == BIG else "<f", value)
        body = struct.pack(">HH", IDS[channel], len(data)) + data
        if channel == "Needle":
            self.send_udp(1, body, revision)
        else:
            self.send_tcp(1, body, revision)

    def close(self):
        self.tcp.close()
        self.udp.close()


def main():
    panel = os.path.abspath(sys.argv[1])
    for tool in ("Xvfb", "xdotool", "import"):
        show.need(tool)
    work = tempfile.mkdtemp(prefix="panel_peer_")
    log = os.path.join(work, "panel.err")
    port = free_port()
    with open(os.path.join(work, "net"), "w") as f:
        f.write("panel %d 127.0.0.1 TCP_%d\npeer %d 127.0.0.1 TCP_%d\n" % (PANEL_NICK, port, PEER_NICK, free_port()))
    for name, kind in (("Needle", "FAST"), ("Readout", "QUEUED")):
        with open(os.path.join(work, name + ".CHA"), "w") as f:
            f.write("SCOPE SESSION\nCONSUMERS panel\nPRODUCER peer\nTYPE %s\nvalue 1 F\n" % kind)
    with open(os.path.join(work, "Switch.CHA"), "w") as f:
        f.write("SCOPE SESSION\nCONSUMERS peer\nPRODUCER panel\nTYPE FAST\nstate 1 F\n")
    # The data folder's PostScript prolog, which every printed file carries.
    shutil.copy(os.path.join(HERE, "..", "data", "ps.prolog"), work)
    server, display = show.start_xvfb()
    program, peer = None, None
    env = dict(os.environ, DISPLAY=display, KIVO_DATA=work, KIVO_NETWORK="net")
    for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "KIVO_COMM_SWAP", "KIVO_PROTO", "YRT_CHANNEL_PATHS"):
        env.pop(name, None)
    try:
        with open(log, "w") as err:
            program = subprocess.Popen([panel, "-ethernet", "-trace_logic"], env=env, stdout=subprocess.DEVNULL,
                                       stderr=err)
        window = show.wait_for_window(env)
        to_screen = show.world_to_screen(show.client_geometry(env, window))
        needle_box = show.box(to_screen, NEEDLE[1])
        altitude_box = show.box(to_screen, ALTITUDE[1])

        def region(rect):
            shot = show.screenshot(env)
            left, top, right, bottom = rect
            return b"".join(shot.pixels[(y * shot.w + left) * 3:(y * shot.w + right + 1) * 3]
                            for y in range(top, bottom + 1))

        def settle(rect, wanted=None, unlike=None, what=""):
            """The region once it shows wanted (or anything but unlike) on two
            screenshots in a row."""
            end = time.monotonic() + 30
            last = None
            while time.monotonic() < end:
                now = region(rect)
                if now == last and (wanted is None or now == wanted) and (unlike is None or now != unlike):
                    return now
                last = now
                time.sleep(0.2)
            raise Fail(what)

        def meet():
            admitted = "Communication established with process (peer)"
            before = log_text(log).count(admitted)
            p = Peer(port)
            check(wait_for(log, admitted, count=before + 1), "the panel did not admit the peer")
            return p

        def follow(p, needle, altitude, revision, what):
            p.write("Needle", needle, revision)
            p.write("Readout", altitude, revision)
            expected = "%03d" % altitude
            end = time.monotonic() + 30
            text = p.get_field("alt_of1")
            while text != expected and time.monotonic() < end:
                p.pump(lambda _: False, seconds=0.2)
                text = p.get_field("alt_of1")
            check(text == expected, "%s: the readout shows %r, not %r" % (what, text, expected))

        peer = meet()
        peer.connect_plug(NEEDLE[0], "Needle", "value")
        for obj in ALTITUDE[0]:
            peer.connect_plug(obj, "Readout", "value")
        # A plug connected again keeps its conversion: the peer's values are
        # shown as they are.
        for obj in (NEEDLE[0],) + ALTITUDE[0]:
            peer.set_conversion(obj, 1.0, 0.0)
        check(wait_for(log, 'Connect_Plug1( "MAIN", "alt_of1", 0, "Readout", "value"'), "247 did not run")
        check(peer.pump(lambda _: peer.read_by_panel == set(IDS)),
              "the panel did not begin reading both channels (it reads %s)" % sorted(peer.read_by_panel))

        # Two values in network order, then the first again in little-endian order.
        follow(peer, 4.5, 123, BIG, "network order")
        needle_a = settle(needle_box, what="the needle did not come to rest")
        altitude_a = settle(altitude_box, what="the altitude instrument did not come to rest")
        follow(peer, -3.0, 456, BIG, "a second value")
        needle_b = settle(needle_box, unlike=needle_a, what="the needle did not move to the second value")
        settle(altitude_box, unlike=altitude_a, what="the altitude instrument did not follow the second value")
        follow(peer, 4.5, 123, LITTLE, "little-endian order")
        settle(needle_box, wanted=needle_a, what="the needle did not come back to the first value sent little-endian")
        settle(altitude_box, wanted=altitude_a, what="the altitude instrument did not come back to the first value")

        # Messages that break the rules are dropped and the panel goes on.
        peer.send_udp(1, struct.pack(">HH", 99, 4) + struct.pack(">f", 1.0))  # an id never announced
        peer.send_udp(1, struct.pack(">HH", IDS["Needle"], 4000) + b"\1\2")  # the length runs past the datagram
        bad = bytearray(frame(1, PEER_NICK, PANEL_NICK, struct.pack(">HH", IDS["Readout"], 4) + b"\0\0\0\0"))
        bad[1] = 7  # another revision
        peer.tcp.sendall(bytes(bad))
        peer.send_tcp(0, struct.pack(">HB", 3, 1) + b"x" * 40)  # names that never end
        peer.send_tcp(0, b"\0")  # shorter than any control message
        follow(peer, -3.0, 456, LITTLE, "after messages that broke the rules")
        settle(needle_box, wanted=needle_b, what="the needle did not follow after messages that broke the rules")
        check(program.poll() is None, "the panel ended on messages that broke the rules")

        # The other way: the switch's plug writes the FAST channel "Switch",
        # which the peer reads; each click on either half reaches the peer.
        peer.connect_plug("switch_sw1", "Switch", "state")
        check(peer.pump(lambda _: "Switch" in peer.values), "the peer never got the switch's copy")
        sent = []
        for area, what in ((show.SWITCH_ON_AREA, "on"), (show.SWITCH_OFF_AREA, "off"), (show.SWITCH_ON_AREA, "on")):
            x_min, x_max, y_min, y_max = area
            x, y = to_screen((x_min + x_max) / 2, (y_min + y_max) / 2)
            before = peer.values["Switch"]
            subprocess.run([show.need("xdotool"), "mousemove", str(x), str(y), "click", "1"], env=env, check=True)
            check(peer.pump(lambda _: peer.values["Switch"] != before, seconds=15),
                  "turning the switch %s did not reach the peer (it holds %r)" % (what, before))
            sent.append(peer.values["Switch"])
        check(sent[0] == sent[2] != sent[1], "the switch sent %s for on, off and on" % sent)

        # The peer prints the panel: 199 Print_Crt writes an EPS file of the
        # root CRT into the folder the peer names, and Ghostscript renders it.
        printed = os.path.join(work, "printed")
        os.mkdir(printed)
        peer.call(199, "", printed, field("panel", 256) + b"\0" * 4 + struct.pack(">i", 0))
        eps = os.path.join(printed, "panel.eps")
        check(peer.pump(lambda _: os.path.exists(eps) and b"%%EOF" in open(eps, "rb").read(), seconds=30),
              "the peer's print wrote no complete %s" % eps)
        with open(eps, "rb") as f:
            first = f.readline()
            check(first.startswith(b"%!PS-Adobe-") and b" EPSF-" in first, "the printed file is not EPS")
        gs = shutil.which("gs")
        if gs:
            page = os.path.join(printed, "panel.ppm")
            subprocess.run([gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-r72", "-sDEVICE=ppmraw",
                            "-sOutputFile=" + page, eps], check=True, timeout=120)
            with open(page, "rb") as f:
                raw = f.read()
            # "P6", a comment, the size, the largest value, then the pixels.
            width, height = (int(v) for v in [l for l in raw.split(b"\n")[:4] if not l.startswith(b"#")][1].split())
            pixels = raw[len(raw) - width * height * 3:]
            colours = {pixels[i:i + 3] for i in range(0, len(pixels), 3)}
            # The panel's greys, the instruments' black and white, the
            # needles' and annunciators' colours: a printed panel, not a blank page.
            check(len(colours) >= 8, "the printed page shows %d colours" % len(colours))
            yellow = sum(1 for c in colours if c[0] > 200 and c[1] > 200 and c[2] < 80)
            check(yellow > 0, "the printed page lacks the yellow of the airspeed needle")
            # The attitude ball, drawn inside its clip window, prints its sky
            # and ground as the screen shows them.
            def near(rgb):
                return sum(1 for i in range(0, len(pixels), 3)
                           if all(abs(pixels[i + k] - rgb[k]) <= 8 for k in range(3)))
            for name, rgb in (("sky", (0x00, 0x7A, 0x9A)), ("ground", (0x41, 0x21, 0x03))):
                shown = near(rgb)
                check(shown >= 1000, "the printed attitude ball shows %d pixels of its %s" % (shown, name))

        # The peer leaves in the middle of a message; the panel runs on. A peer
        # that returns is asked for its channels again and followed again.
        peer.tcp.sendall(frame(1, PEER_NICK, PANEL_NICK, struct.pack(">HH", IDS["Readout"], 4) + b"\0" * 4)[:30])
        peer.close()
        peer = None
        check(wait_for(log, "Process disconnected (peer)"), "the panel did not notice the peer leave")
        check(program.poll() is None, "the panel ended when the peer left")
        peer = meet()
        check(peer.pump(lambda _: peer.read_by_panel == set(IDS)),
              "the panel did not ask the returning peer for its channels (it reads %s)" % sorted(peer.read_by_panel))
        follow(peer, 4.5, 123, BIG, "the returning peer")
        settle(needle_box, wanted=needle_a, what="the needle did not follow the returning peer")
        settle(altitude_box, wanted=altitude_a, what="the altitude instrument did not follow the returning peer")
        peer.close()
        peer = None
        check(wait_for(log, "Process disconnected (peer)", count=2), "the panel did not notice the peer leave again")

        show.close_window(env, window, program)
        program = None
        check(not sanitizer_report(log), "sanitizer report in the panel's output")
        return 0
    except show.Skip:
        raise
    except Exception as e:  # the panel's output explains a socket error or a crash as well as a failed check
        if isinstance(e, (Fail, show.Fail)):
            print("test-panel-peer: " + str(e))
        else:
            traceback.print_exc(file=sys.stdout)
        print("--- panel's output (last 4000 characters):")
        print(log_text(log)[-4000:] if os.path.exists(log) else "")
        return 1
    finally:
        if peer:
            peer.close()
        if program:
            program.kill()
            program.wait()
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    show.exit_skippable("test-panel-peer", main)
