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
Xvfb -displayfd 3 -screen 0 1600x1000x24 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
# A loaded machine may take a while to start the server: wait for its
# display number rather than start the window without one.
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start within 30 s"
  exit 1
fi
export DISPLAY=":$(cat "$work/display")"
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
export XDG_STATE_HOME="$work/state" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_QPA_PLATFORM
"$program" --settings "$work/Setting.ini" >"$work/window.log" 2>&1 &
pids+=($!)
status=0
"$walker" "Quorlane V1.5" City "City name" Add Edit Delete "DST table" "Add to Display" Display Send Sync Option \
  Check "Clock preview" "History..." "Encoding of the settings file" "Open settings file" || status=1
# From the city box: Add, Edit, Delete, the DST table, >>, the Display list, Send, Sync, Option.
timeout 30 xdotool search --sync --onlyvisible --name "Quorlane V1.5" >/dev/null
xdotool key --delay 100 Tab Tab Tab Tab Tab Tab Tab Tab Tab space
"$walker" Option "Com port number" "Baud rate" "Device ID" Port "Port device" "12 hour" "24 hour" "Use Auto Sync" \
  "Sync Period in minutes" OK Cancel || status=1
if ! kill -0 "${pids[2]}" 2>/dev/null; then
  echo "the window is gone"
  status=1
fi
exit $status
