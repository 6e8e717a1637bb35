#!/usr/bin/env python3
"""Two panels meet over the network: the processes "alpha" and "beta".

    test-panel-mesh.py <panel>

Runs two hard links of the panel (a process is named after its program) with
-ethernet, a network file of both on loopback and the offscreen video driver,
and checks on their standard error streams:
  - each reports the other connected ("Communication established with
    process");
  - when beta is killed, alpha reports it disconnected, and a new beta joins
    again (it connects to alpha, the lower nickname);
  - both end cleanly on SIGTERM.
Every wait is bounded; a panel that never answers fails the test.
"""
import os
import sys

from panel_procs import free_port, name_panel, panel_work, print_logs, start_panel, stop_panels, wait_for


def main():
    panel = sys.argv[1]
    with panel_work("panel_mesh_") as (work, procs):
        for name in ("alpha", "beta"):
            name_panel(panel, os.path.join(work, name))
        with open(os.path.join(work, "net"), "w") as f:
            f.write("alpha 1 127.0.0.1 TCP_%d\nbeta 2 127.0.0.1 TCP_%d\n" % (free_port(), free_port()))
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", KIVO_DATA=work, KIVO_NETWORK="net")
        env.pop("DISPLAY", None)

        def start(name, log):
            return start_panel(procs, [os.path.join(work, name), "-ethernet"], env, os.path.join(work, log))

        alpha = start("alpha", "alpha.err")
        beta = start("beta", "beta.err")
        a_err, b_err = os.path.join(work, "alpha.err"), os.path.join(work, "beta.err")
        ok = True
        if not wait_for(a_err, "Communication established with process (beta)"):
            print("alpha never met beta"); ok = False
        if ok and not wait_for(b_err, "Communication established with process (alpha)"):
            print("beta never met alpha"); ok = False
        if ok:
            beta.kill()
            beta.wait(timeout=30)
            if not wait_for(a_err, "Process disconnected (beta)"):
                print("alpha did not notice beta leave"); ok = False
        if ok:
            start("beta", "beta2.err")
            if not wait_for(a_err, "Communication established with process (beta)", count=2):
                print("beta did not rejoin"); ok = False
        if None in stop_panels(procs):
            print("a panel did not end on SIGTERM"); ok = False
        if alpha.returncode not in (0, None) and ok:
            print("alpha ended with", alpha.returncode); ok = False
        if not ok:
            print_logs(os.path.join(work, log) for log in ("alpha.err", "beta.err", "beta2.err"))
            return 1
        return 0


if __name__ == "__main__":
    sys.exit(main())
