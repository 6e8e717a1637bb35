#!/usr/bin/env python3
"""A click on one panel's switch reaches another panel as that panel's event.

    test-panel-remote-click.py <panel>

Two hard links of the panel meet over loopback with -ethernet -trace_logic:
"alpha" with -broadcast_atn in a window of an X server of its own, "beta"
(also with -broadcast_atn) under the offscreen video driver. The test clicks
the upper position of alpha's switch with the X server's pointer and checks
on the panels' standard error streams:
  - alpha generates the switch event itself;
  - beta generates the same event with "alpha!" in front of the switch's
    name, or unprefixed when beta runs with KIVO_OMIT_SRC_ID=alpha;
  - beta does not send it back to alpha;
  - both end cleanly on SIGTERM, without a sanitizer report.
The data directory is taken from KIVO_DATA (the source tree's data/ when
unset). Every wait is bounded. Exits 77 (skipped) when Xvfb or xdotool is
missing.
"""
import importlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from panel_procs import Fail, check, free_port, kill_left, log_text, name_panel, print_logs, sanitizer_report, \
    start_panel, stop_panels, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))


# The other tests are modules of this script's own folder, where imports look first.
# The panel on screen: its X server, its window and where its switch lies.
show = importlib.import_module("test-panel-show")

SWITCH_EVENT = re.compile(r'Generate_Switch\("([^"]*)", "([^"]*)"\)')


def switch_events(path):
    return SWITCH_EVENT.findall(log_text(path))


def main():
    if len(sys.argv) != 2:
        print("usage: test-panel-remote-click.py <panel>", file=sys.stderr)
        return 2
    panel = os.path.abspath(sys.argv[1])
    data = os.environ.get("KIVO_DATA") or os.path.join(os.path.dirname(HERE), "data")
    for tool in ("Xvfb", "xdotool"):
        show.need(tool)
    work = tempfile.mkdtemp(prefix="panel_click_")
    # The data directory as it is, beside the network file of the test.
    for entry in os.listdir(data):
        os.symlink(os.path.join(os.path.abspath(data), entry), os.path.join(work, entry))
    for name in ("alpha", "beta"):
        name_panel(panel, os.path.join(work, name))
    server, display = show.start_xvfb()
    procs, logs = [], []
    base = dict(os.environ, KIVO_DATA=work, KIVO_NETWORK="net")
    for name in ("KIVO_OMIT_SRC_ID", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        base.pop(name, None)

    def start(name, log, env):
        path = os.path.join(work, log)
        start_panel(procs, [os.path.join(work, name), "-ethernet", "-trace_logic", "-broadcast_atn"], env, path)
        logs.append(path)
        return path

    def stop_all():
        codes = stop_panels(procs)
        del procs[:]
        check(None not in codes, "a panel did not end on SIGTERM")
        for code in codes:
            check(code == 0, "a panel ended with code %d" % code)
        for path in logs:
            check(not sanitizer_report(path), "sanitizer report in " + os.path.basename(path))

    try:
        for omit in (None, "alpha"):
            with open(os.path.join(work, "net"), "w") as f:
                f.write("alpha 1 127.0.0.1 TCP_%d\nbeta 2 127.0.0.1 TCP_%d\n" % (free_port(), free_port()))
            suffix = omit and "omitted" or "prefixed"
            alpha_log = start("alpha", "alpha_%s.err" % suffix, dict(base, DISPLAY=display))
            beta_env = dict(base, SDL_VIDEODRIVER="offscreen")
            beta_env.pop("DISPLAY", None)
            if omit:
                beta_env["KIVO_OMIT_SRC_ID"] = omit
            beta_log = start("beta", "beta_%s.err" % suffix, beta_env)
            check(wait_for(alpha_log, "Communication established with process (beta)"), "alpha never met beta")
            check(wait_for(beta_log, "Communication established with process (alpha)"), "beta never met alpha")

            env = dict(base, DISPLAY=display)
            window = show.wait_for_window(env)
            to_screen = show.world_to_screen(show.client_geometry(env, window))
            x_min, x_max, y_min, y_max = show.SWITCH_ON_AREA
            x, y = to_screen((x_min + x_max) / 2, (y_min + y_max * 3) / 4)
            # The window may take its first clicks before its first drawing:
            # one click, then more only while alpha has seen none.
            for _ in range(20):
                subprocess.run([show.need("xdotool"), "mousemove", str(x), str(y), "click", "1"], env=env,
                               check=True)
                if wait_for(alpha_log, "Generate_Switch(", seconds=3):
                    break
            own = [e for e in switch_events(alpha_log) if e[0].endswith("switch_sw1")]
            check(own, "alpha did not generate the switch event after a click at (%d, %d)" % (x, y))
            device = ("" if omit else "alpha!") + own[0][0]
            expected = 'Generate_Switch("%s", "%s")' % (device, own[0][1])
            check(wait_for(beta_log, expected), "beta did not generate %s" % expected)
            check(all(e[0] == device for e in switch_events(beta_log)),
                  "beta generated other switch events: %s" % switch_events(beta_log))
            # Sent on, it would come back to alpha at once; beta's own events
            # may come, the switch must not.
            time.sleep(1.5)
            check(not any(e[0].startswith("beta!") for e in switch_events(alpha_log)),
                  "beta sent alpha's event back")
            stop_all()
        return 0
    except Fail as e:
        print("FAILED:", e)
        print_logs(logs)
        return 1
    finally:
        kill_left(procs)
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    show.exit_skippable("test-panel-remote-click", main)
