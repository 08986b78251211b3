#!/usr/bin/env bash
# Sets up, builds and starts Quorlane. Without a display it explains the command line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cat <<EOT
No display found, so the window cannot open here.
Use the command-line companion instead, for example:
  $root/build/tools/cli/quorlane-cli --help
  $root/build/tools/cli/quorlane-cli cities
Or start the window under a virtual display: xvfb-run $root/build/app/quorlane
EOT
  exit 0
fi
exec "$root/build/app/quorlane" "$@"
