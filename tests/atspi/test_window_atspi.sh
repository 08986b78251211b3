#!/usr/bin/env bash
# The window as a screen reader reads it: started on a virtual display with
# an accessibility bus of its own, its tree walked over AT-SPI (the main
# window, then Option opened from the keyboard). Every control has a name of
# its own that says what it is, apart from its value.
# Usage: test_window_atspi.sh QUORLANE WALKER
set -euo pipefail
program=$1
walker=$2
if [ "${QUORLANE_ATSPI_INSIDE:-}" != 1 ]; then
  # A session bus of its own, so nothing of the machine's desktop is touched.
  exec env QUORLANE_ATSPI_INSIDE=1 dbus-run-session -- "$0" "$@"
fi
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ "${status:-1}" != 0 ] && [ -s "$work/window.log" ]; then
    echo "--- what the window printed:"
    cat "$work/window.log"
    if [ -s "$work/xvfb.log" ]; then
      echo "--- what the display server printed:"
      cat "$work/xvfb.log"
    fi
  fi
  rm -rf "$work"
}
trap cleanup EXIT
cat >"$work/Setting.ini" <<'INI'
[City]
Name=Rome,Oslo
Display=Rome,Oslo
[Rome]
Attr=+010010100
Rule=14002020040090300
[Oslo]
Attr=+010010100
INI
# The virtual display, started again (once) when it does not answer: a test
# of the window's accessibility tree, not of the display server. What the
# server said is kept and printed when it fails. -noreset: a display server
# resets itself when its last client leaves (the check below, the
# accessibility bus's launcher), and a window connecting meanwhile is
# refused.
start_display() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -noreset -screen 0 1600x1000x24 3>"$work/display" >>"$work/xvfb.log" 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  # A loaded machine may take a while to start the server: wait for its
  # display number rather than start the window without one.
  for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || return 1
  export DISPLAY=":$(cat "$work/display")"
  for _ in $(seq 100); do
    kill -0 "$xvfb" 2>/dev/null || return 1
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  kill "$xvfb" 2>/dev/null || true
  return 1
}
if ! start_display && ! start_display; then
  echo "Xvfb did not start within 30 s, twice; it said:"
  cat "$work/xvfb.log"
  exit 1
fi
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
export XDG_STATE_HOME="$work/state" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_QPA_PLATFORM
"$program" --settings "$work/Setting.ini" >"$work/window.log" 2>&1 &
window=$!
pids+=("$window")
status=0
"$walker" "Quorlane V1.5" City "City name" Add Edit Delete "DST table" "Add to Display" Display Send Sync Option \
  Check "Clock preview" "History..." "Encoding of the settings file" "Open settings file" || status=1
# From the city box: Add, Edit, Delete, the DST table, >>, the Display list, Send, Sync, Option.
timeout 30 xdotool search --sync --onlyvisible --name "Quorlane V1.5" >/dev/null
xdotool key --delay 100 Tab Tab Tab Tab Tab Tab Tab Tab Tab space
"$walker" Option "Com port number" "Baud rate" "Device ID" Port "Port device" "12 hour" "24 hour" "Use Auto Sync" \
  "Sync Period in minutes" OK Cancel || status=1
if ! kill -0 "$window" 2>/dev/null; then
  echo "the window is gone"
  status=1
fi
exit $status
