#!/usr/bin/env bash
# The window's CPU while it sits idle with 99 shown cities that follow time
# zones (the preview redraws each second and checks every zone city against
# its zone). Prints the share of one core it took over the measured seconds.
# Usage: benchmarks/window_idle_cpu.sh [QUORLANE] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/app/quorlane}
seconds=${2:-30}
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

zones=$(cd /usr/share/zoneinfo && find Europe America Asia Africa Australia -type f | sort | head -99)
{
  names=$(echo "$zones" | tr '/' '_' | paste -sd,)
  printf '[City]\nName=%s\nDisplay=%s\n' "$names" "$names"
  for zone in $zones; do
    printf '[%s]\nAttr=+000000000\nZone=%s\n' "${zone//\//_}" "$zone"
  done
} >"$work/Setting.ini"
# The cities' dates as the zones give them, so each is checked in full.
"$(dirname "$program")/../tools/cli/quorlane-cli" --settings "$work/Setting.ini" check --take >/dev/null 2>&1 || true

XDG_STATE_HOME="$work/state" QT_QPA_PLATFORM=offscreen "$program" --settings "$work/Setting.ini" >/dev/null 2>&1 &
pid=$!
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
sleep 5  # past the start
before=$(ticks)
sleep "$seconds"
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "window idle with 99 zone cities: %.2f %% of a core over %d s\n", 100 * t / hz / s, s }'
