#!/usr/bin/env bash
# Makes the Debian package from the build tree given as $1 (into a temporary
# folder) and checks it: its control fields, exactly the files it installs,
# lintian, the desktop entry, the example systemd units (systemd-analyze
# verify, also where systemd is not running), the man pages, and that each
# packaged program starts (--help, without a display) with the settings in
# the user's folder.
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
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ "$maintainer" =~ ^[^\<\>]+\ \<[^@\<\>\ ]+@[^@\<\>\ ]+\.[a-z]+\>$ ]] || fail "Maintainer is not 'Name <address>': $maintainer"

# Debian's own checks: no error, no warning (notes are not counted).
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh installs it)"
lintian --fail-on error,warning "$deb" >"$work/lintian.out" 2>"$work/lintian.err" ||
  fail "lintian: $(cat "$work/lintian.out" "$work/lintian.err")"

# Exactly these files, owned by root; the programs executable.
expected="./usr/bin/quorlane
./usr/bin/quorlane-cli
./usr/bin/quorlane-device
./usr/share/applications/quorlane.desktop
./usr/share/doc/quorlane/README.md
./usr/share/doc/quorlane/changelog.gz
./usr/share/doc/quorlane/copyright
./usr/share/doc/quorlane/examples/quorlane-sync.service
./usr/share/doc/quorlane/examples/quorlane-sync.timer
./usr/share/doc/quorlane/examples/quorlane-upkeep.path
./usr/share/doc/quorlane/examples/quorlane-upkeep.service
./usr/share/doc/quorlane/examples/quorlane-upkeep.timer
./usr/share/doc/quorlane/examples/quorlane-upkeep@.path
./usr/share/doc/quorlane/examples/quorlane-upkeep@.service
./usr/share/doc/quorlane/examples/quorlane-upkeep@.timer
./usr/share/doc/quorlane/examples/quorlane.sysusers
./usr/share/doc/quorlane/examples/user/quorlane-upkeep.path
./usr/share/doc/quorlane/examples/user/quorlane-upkeep.service
./usr/share/doc/quorlane/examples/user/quorlane-upkeep.timer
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

# The licence and the changelog, as Debian reads them.
doc=$root/usr/share/doc/quorlane
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not machine-readable"
grep -qx 'License: Expat' "$doc/copyright" || fail "copyright names no licence"
zcat "$doc/changelog.gz" | head -1 | grep -q "^quorlane ($version) " || fail "changelog: $(zcat "$doc/changelog.gz" | head -1)"

# The upkeep units: what each runs, and the system ones not as root.
examples=$doc/examples
expect_line() { grep -qx -- "$2" "$examples/$1" || fail "$1 lacks: $2"; }
expect_line quorlane-upkeep.service 'ExecStart=/usr/bin/quorlane-cli --settings /etc/quorlane/Setting.ini upkeep'
expect_line quorlane-upkeep@.service 'ExecStart=/usr/bin/quorlane-cli --settings /etc/quorlane/%i.ini upkeep'
expect_line user/quorlane-upkeep.service 'ExecStart=/usr/bin/quorlane-cli upkeep'
for unit in quorlane-upkeep.service quorlane-upkeep@.service; do
  for line in User=quorlane SupplementaryGroups=dialout StateDirectory=quorlane NoNewPrivileges=yes \
              ProtectSystem=strict ProtectHome=yes PrivateTmp=yes ReadWritePaths=/etc/quorlane; do
    expect_line "$unit" "$line"
  done
done
for unit in quorlane-upkeep.timer quorlane-upkeep@.timer user/quorlane-upkeep.timer; do
  expect_line "$unit" OnCalendar=daily
  expect_line "$unit" Persistent=true
done
for unit in quorlane-upkeep.path quorlane-upkeep@.path user/quorlane-upkeep.path; do
  expect_line "$unit" PathChanged=/usr/share/zoneinfo/tzdata.zi
done
grep -q '^u quorlane ' "$examples/quorlane.sysusers" || fail "quorlane.sysusers makes no user"

# Every unit passes systemd-analyze verify, a template through an instance,
# running the packaged program; systemd need not be running.
command -v systemd-analyze >/dev/null || fail "systemd-analyze is not installed (scripts/setup.sh installs it)"
verify() {  # verify SCOPE FOLDER UNIT...: the units of FOLDER, as installed but for the program's path
  local scope=$1 from=$2 units=$work/units-$1
  shift 2
  mkdir -p "$units" "$work/runtime"
  chmod 700 "$work/runtime"
  for f in "$from"/*.service "$from"/*.timer "$from"/*.path; do
    sed "s#/usr/bin/quorlane-cli#$root/usr/bin/quorlane-cli#" "$f" >"$units/$(basename "$f")"
  done
  for template in "$units"/*@.*; do
    [ -e "$template" ] && ln -s "$(basename "$template")" "${template/@./@studio.}"
  done
  (cd "$units" && XDG_RUNTIME_DIR=$work/runtime SYSTEMD_LOG_COLOR=0 \
     systemd-analyze $scope verify --man=no "$@") >"$work/verify.out" 2>&1 ||
    fail "systemd-analyze $scope verify: $(cat "$work/verify.out")"
  [ ! -s "$work/verify.out" ] || fail "systemd-analyze $scope verify: $(cat "$work/verify.out")"
}
verify --system "$examples" quorlane-sync.service quorlane-sync.timer \
  quorlane-upkeep.service quorlane-upkeep.timer quorlane-upkeep.path \
  quorlane-upkeep@studio.service quorlane-upkeep@studio.timer quorlane-upkeep@studio.path
verify --user "$examples/user" quorlane-upkeep.service quorlane-upkeep.timer quorlane-upkeep.path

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
echo "package $(basename "$deb") checked: $(echo "$expected" | wc -l) files, lintian clean, units verified"
