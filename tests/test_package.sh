#!/usr/bin/env bash
# Makes the Debian package from the build tree given as $1 (into a temporary
# folder) and checks it: its control fields, exactly the files it installs,
# the desktop entry, the man pages, and that each packaged program starts
# (--help, without a display) with the settings in the user's folder.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$work/out/quorlane_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$work/out")"

# Control fields; Depends names the libraries the programs link, and the SVG plugin.
info=$(dpkg-deb -f "$deb" Package Version Architecture)
[ "$info" = "$(printf 'Package: quorlane\nVersion: %s\nArchitecture: %s' "$version" "$arch")" ] || fail "control: $info"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6svg6; do
  [[ ", $depends," == *", $lib"[\ ,]* ]] || fail "Depends lacks $lib: $depends"
done
# Piped checks read all their input: a grep -q that stops at the first match
# can leave the writer to die of SIGPIPE, which pipefail counts as a failure.
dpkg-deb -f "$deb" Description | grep "multi-city clock" >/dev/null || fail "no description"

# Exactly these files, owned by root; the programs executable.
expected="./usr/bin/quorlane
./usr/bin/quorlane-cli
./usr/bin/quorlane-device
./usr/share/applications/quorlane.desktop
./usr/share/doc/quorlane/README.md
./usr/share/doc/quorlane/examples/quorlane-sync.service
./usr/share/doc/quorlane/examples/quorlane-sync.timer
./usr/share/doc/quorlane/sample-Setting.ini
./usr/share/icons/hicolor/scalable/apps/quorlane.svg
./usr/share/man/man1/quorlane-cli.1.gz
./usr/share/man/man1/quorlane-device.1.gz
./usr/share/man/man1/quorlane.1.gz"
dpkg-deb -c "$deb" >"$work/contents"
files=$(awk '$1 !~ /^d/ {print $6}' "$work/contents" | sort)
[ "$files" = "$expected" ] || fail "files differ:$(diff <(echo "$expected") <(echo "$files") || true)"
awk '$2 != "root/root" {print "not root/root: " $0; bad=1} END {exit bad}' "$work/contents" || fail "ownership"
for p in quorlane quorlane-cli quorlane-device; do
  grep -q "^-rwxr-xr-x .* ./usr/bin/$p\$" "$work/contents" || fail "$p is not mode 0755"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/quorlane.desktop" || fail "desktop entry"
grep -qx 'Exec=quorlane' "$root/usr/share/applications/quorlane.desktop" || fail "desktop entry runs another program"
grep -qx 'ExecStart=/usr/bin/quorlane-cli --settings /etc/quorlane/Setting.ini sync' \
  "$root/usr/share/doc/quorlane/examples/quorlane-sync.service" || fail "service unit"

# The packaged programs start, without a display; nothing lies beside them, so
# the settings are the user's own.
home=$work/home
mkdir -p "$home"
for p in quorlane quorlane-cli quorlane-device; do
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_CONFIG_HOME HOME="$home" \
    "$root/usr/bin/$p" --help >"$work/$p.help" 2>"$work/$p.err" || fail "$p --help: $(cat "$work/$p.err")"
  grep -q "^Usage: $p " "$work/$p.help" || fail "$p --help: $(head -3 "$work/$p.help")"
done
for p in quorlane quorlane-cli; do
  last=$(tail -1 "$work/$p.help")
  [ "$last" = "Settings file in use: $home/.config/quorlane/Setting.ini (not created yet)" ] || fail "$p: $last"
done
[ ! -e "$home/.config" ] || fail "--help made $home/.config"

# Each man page renders cleanly and says what --help says.
for p in quorlane quorlane-cli quorlane-device; do
  page=$root/usr/share/man/man1/$p.1.gz
  zcat "$page" | grep "^\.TH \"\?${p^^}\"\? \"\?1\"\?" >/dev/null || fail "$p.1: no title line"
  if command -v groff >/dev/null; then
    zcat "$page" | groff -man -Tutf8 -ww -z 2>"$work/groff.err"
    [ ! -s "$work/groff.err" ] || fail "$p.1: $(cat "$work/groff.err")"
    text=$(zcat "$page" | groff -man -Tascii 2>/dev/null | col -bx 2>/dev/null || zcat "$page")
    for option in $(grep -o -- '--[a-z][a-z-]*' "$work/$p.help" | sort -u); do
      grep -q -- "$option" <<<"$text" || fail "$p.1 does not mention $option"
    done
  fi
done
zcat "$root/usr/share/man/man1/quorlane-cli.1.gz" | grep '^ports' >/dev/null || fail "quorlane-cli.1 lacks the ports command"
echo "package $(basename "$deb") checked: $(echo "$expected" | wc -l) files"
