#!/usr/bin/env bash
# Installs what Quorlane needs to build, run, test and package on Debian,
# skipping what is there. Run it as root, or as a user who may use sudo.
set -euo pipefail
packages=(cmake g++ ninja-build pkg-config qt6-base-dev qt6-serialport-dev qt6-svg-dev libqt6svg6 libicu-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth fonts-dejavu-core
          clang libclang-rt-14-dev lld
          dpkg-dev file help2man desktop-file-utils util-linux tzdata ser2net lintian systemd
          locales dbus at-spi2-core python3-pyatspi xdotool
          wine wine64 g++-mingw-w64-x86-64 acl libuchardet-dev
          prometheus stress-ng)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# sudo drops variables set before it, so DEBIAN_FRONTEND goes through env after it.
as_root=(env)
[ "$(id -u)" -eq 0 ] || as_root=(sudo env)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
# A German locale: tests check that the window's English texts keep English
# numbers ("2.7 s") when the program runs in it.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Making the de_DE.UTF-8 locale"
  "${as_root[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
