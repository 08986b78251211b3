#!/usr/bin/env bash
# Makes the Debian package build/quorlane_<version>_<arch>.deb: installs what
# is missing, builds (reusing build/), and packs it with CPack. Install it with
#   sudo apt-get install ./build/quorlane_<version>_<arch>.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
cd "$root/build"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' CMakeCache.txt)
package=$root/build/quorlane_${version}_$(dpkg --print-architecture).deb
rm -f "$package"
if ! cpack -G DEB >cpack.log 2>&1; then
  cat cpack.log >&2
  exit 1
fi
[ -f "$package" ] || { echo "CPack made no $package; see build/cpack.log" >&2; exit 1; }
echo "$package"
