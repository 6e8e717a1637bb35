"""The panel started without a display, as the start-up test and benchmark
run it: SDL's offscreen driver, the logic trace on, waited on until its first
iteration's ATN step has run ("NEXT STATE :Wait"), which the first redraw of
the window follows in the same iteration."""
import os
import subprocess
import time

FIRST_ITERATION = b"NEXT STATE :Wait"
CEILING = 60.0  # seconds; only a hung program reaches it


class NeverRan(Exception):
    pass


class Panel:
    def __init__(self, panel, options=(), data=None, until=FIRST_ITERATION):
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen")
        env.pop("DISPLAY", None)
        if data:
            env["KIVO_DATA"] = data
        self.start = time.monotonic()
        self.process = subprocess.Popen([panel, "-trace_logic_full", *options], stderr=subprocess.PIPE,
                                        stdout=subprocess.DEVNULL, env=env)
        self.trace = b""
        # Milliseconds from exec to the end of the first iteration's ATN step
        # (or to the trace line given as until).
        self.first_iteration_ms = self._wait_for(until)

    def _wait_for(self, until):
        fd = self.process.stderr.fileno()
        while time.monotonic() - self.start < CEILING:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            self.trace += chunk
            if until in self.trace:
                ms = (time.monotonic() - self.start) * 1000.0
                os.set_blocking(fd, False)
                return ms
        self.stop()
        raise NeverRan(self.trace.decode(errors="replace"))

    def drain(self, seconds):
        """Reads the trace for that long, so that the program never blocks on it."""
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            try:
                chunk = os.read(self.process.stderr.fileno(), 65536)
                self.trace += chunk or b""
            except BlockingIOError:
                time.sleep(0.02)

    def status_kb(self, key):
        with open(f"/proc/{self.process.pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
        return 0

    def libraries(self):
        mapped = set()
        with open(f"/proc/{self.process.pid}/maps") as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 6 and ".so" in parts[5]:
                    mapped.add(os.path.basename(parts[5]))
        return mapped

    def stop(self):
        """SIGTERM, then the exit code."""
        self.process.terminate()
        try:
            return self.process.wait(timeout=CEILING)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return self.process.wait()
