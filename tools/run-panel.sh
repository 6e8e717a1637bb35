#!/usr/bin/env bash
# Runs the panel from a build folder. Without a display it runs under Xvfb and
# saves a screenshot to build/panel.png.
set -euo pipefail
build=${1:-build/release}
panel=$build/app/panel
if [ ! -x "$panel" ]; then
  echo "run-panel: the panel program is not built yet ($panel)."
  exit 0
fi
if [ -n "${DISPLAY:-}" ]; then
  exec "$panel"
fi
echo "run-panel: no display; running under Xvfb for 5 s and saving build/panel.png"
python3 "$(dirname "$0")/xvfb.py" 1280x1024x24 bash -c '
  "$0" & pid=$!
  sleep 5
  import -window root build/panel.png || true
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' "$panel"
echo "run-panel: screenshot in build/panel.png"
