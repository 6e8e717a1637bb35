#!/usr/bin/env bash
# End-to-end test of the panel program.
#   test-panel.sh xvfb[=WxH] <panel> [option...] under Xvfb with a screen of
#                                    W x H (1280 x 1024 unless given): the
#                                    prototype's display window appears,
#                                    titled "panel - WinGDI" ("panel - OpenGL"
#                                    with -OpenGL), as large as the screen,
#                                    and closing it ends the program with
#                                    code 0
#   test-panel.sh offscreen <panel> [option...]  without a display: the
#                                    program runs on SDL's offscreen driver and
#                                    ends with code 0 on SIGTERM sent once it
#                                    catches it and has run its first iteration
# Exits 77 (skipped) when a tool it needs is missing.
set -uo pipefail
mode=$1
panel=$2
shift 2
options=("$@")
title="panel - WinGDI"
for option in "${options[@]}"; do
  [ "$option" = -OpenGL ] && title="panel - OpenGL"
done
here=$(cd "$(dirname "$0")" && pwd)

# Waits up to 60 s for the panel (a child of this shell) to end and sets
# code to its exit code: a first OpenGL draw under way when the signal comes
# is let finish, and on a loaded machine that takes many seconds.
wait_end() {
  local pid=$1
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "test-panel: the panel did not end"
    kill -9 "$pid"
  fi
  wait "$pid"
  code=$?
}

# Waits up to 60 s until the panel (a child of this shell) catches SIGTERM,
# which its window system does once it runs; false when it ended first.
# Until the child has become the panel it is still this shell's fork or env,
# whose handlers say nothing about the panel: a SIGTERM then kills the fork
# before it runs the program.
wait_handler() {
  local pid=$1 program state caught
  program=$(readlink -f "$panel")
  for _ in $(seq 1200); do
    if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" != "$program" ]; then
      # Gone, or a zombie: it ended by itself.
      grep -q '^State:[[:space:]]*[^Z]' "/proc/$pid/status" 2>/dev/null || return 1
      sleep 0.05
      continue
    fi
    read -r state caught < <(awk '/^State:/ { s = $2 } /^SigCgt:/ { c = $2 } END { print s, c }' \
                             "/proc/$pid/status" 2>/dev/null)
    # Gone, or a zombie: it ended by itself.
    [ -n "$caught" ] && [ "$state" != Z ] || return 1
    # SIGTERM is signal 15: bit 14 of the mask.
    (( (16#$caught >> 14) & 1 )) && return 0
    sleep 0.05
  done
  return 1
}

fail() {
  echo "test-panel: $*"
  echo "--- panel's standard error:"
  cat "$log"
  exit 1
}

case $mode in
  xvfb | xvfb=*)
    screen=1280x1024
    [ "$mode" = xvfb ] || screen=${mode#xvfb=}
    [[ $screen =~ ^[0-9]+x[0-9]+$ ]] || { echo "test-panel: the screen size \"$screen\" is not WxH" >&2; exit 2; }
    for tool in Xvfb xdotool python3; do
      if ! command -v "$tool" >/dev/null; then
        echo "test-panel: SKIPPED, $tool is not installed"
        exit 77
      fi
    done
    PANEL_SCREEN=$screen exec python3 "$here/xvfb.py" "${screen}x24" "$0" in-xvfb "$panel" "${options[@]}"
    ;;
  in-xvfb)
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    "$panel" "${options[@]}" 2>"$log" &
    pid=$!
    # The shell makes the window titled "KIVO"; the prototype's first frame
    # shows in it and names it after its window, the program's default
    # title. A window left titled "KIVO" would be the shell's own, shown only
    # when there is no prototype.
    id=$(timeout 60 xdotool search --sync --onlyvisible --name '.' | head -1)
    [ -n "$id" ] || { kill -9 "$pid"; fail "no window appeared"; }
    for _ in $(seq 100); do
      name=$(xdotool getwindowname "$id")
      [ "$name" = "$title" ] && break
      sleep 0.1
    done
    [ "$name" = "$title" ] || { kill -9 "$pid"; fail "the window's title is \"$name\""; }
    # The default window fills the screen, whichever back-end draws it. It
    # has its size from the start: the title came after.
    size=$(xdotool getwindowgeometry --shell "$id" | awk -F= '/^WIDTH=/ { w = $2 } /^HEIGHT=/ { h = $2 } END { print w "x" h }')
    [ "$size" = "$PANEL_SCREEN" ] || { kill -9 "$pid"; fail "the window is $size on a screen of $PANEL_SCREEN"; }
    python3 "$here/x11-close-window.py" "$id" || { kill -9 "$pid"; fail "cannot close the window"; }
    wait_end "$pid"
    [ "$code" = 0 ] || fail "exit code $code after the window was closed"
    ;;
  offscreen)
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$panel" -trace_logic_full "${options[@]}" 2>"$log" &
    pid=$!
    # A SIGTERM that comes before the window system has set its handler ends
    # the program at once (code 143), and start-up under load can take
    # seconds: wait until the panel catches SIGTERM, not for a fixed time.
    wait_handler "$pid" || { kill -9 "$pid" 2>/dev/null; wait "$pid"; fail "the panel ended by itself or never caught SIGTERM (code $?)"; }
    # The signal comes once the loop runs, at its first iteration's ATN step:
    # the first draws follow in the same iteration, the slowest step of the
    # run (their shaders are compiled then), and the run ends its own way
    # once they return, however long they take.
    for _ in $(seq 1200); do
      grep -q "NEXT STATE :Wait" "$log" && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    grep -q "NEXT STATE :Wait" "$log" || { kill -9 "$pid" 2>/dev/null; wait "$pid"; fail "the panel never ran its first iteration"; }
    kill -TERM "$pid"
    wait_end "$pid"
    [ "$code" = 0 ] || fail "exit code $code after SIGTERM"
    ! grep -q "No window system" "$log" || fail "no window system opened"
    ;;
  *)
    echo "usage: test-panel.sh xvfb[=WxH]|offscreen <panel> [option...]" >&2
    exit 2
    ;;
esac
exit 0
