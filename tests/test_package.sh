#!/usr/bin/env bash
# Makes the Debian package from the build tree given as $1 (into a temporary
# folder) and checks it: its control fields, exactly the files it installs,
# lintian, the desktop entry, the systemd units (systemd-analyze verify and
# the sandbox's exposure score, also where systemd is not running), the service
# user and its folders as systemd-sysusers and systemd-tmpfiles make them, the
# maintainer scripts with and without systemd, the user unit's history place,
# the monitoring plugin, the man pages, and that each packaged program starts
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
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6svg6 adduser; do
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
./usr/lib/nagios/plugins/check_quorlane
./usr/lib/systemd/system/quorlane-sync.service
./usr/lib/systemd/system/quorlane-sync.timer
./usr/lib/systemd/system/quorlane-sync@.service
./usr/lib/systemd/system/quorlane-sync@.timer
./usr/lib/systemd/system/quorlane-upkeep.path
./usr/lib/systemd/system/quorlane-upkeep.service
./usr/lib/systemd/system/quorlane-upkeep.timer
./usr/lib/systemd/system/quorlane-upkeep@.path
./usr/lib/systemd/system/quorlane-upkeep@.service
./usr/lib/systemd/system/quorlane-upkeep@.timer
./usr/lib/systemd/user/quorlane-upkeep.path
./usr/lib/systemd/user/quorlane-upkeep.service
./usr/lib/systemd/user/quorlane-upkeep.timer
./usr/lib/sysusers.d/quorlane.conf
./usr/lib/tmpfiles.d/quorlane.conf
./usr/share/applications/quorlane.desktop
./usr/share/doc/quorlane/README.md
./usr/share/doc/quorlane/changelog.gz
./usr/share/doc/quorlane/copyright
./usr/share/doc/quorlane/sample-Setting.ini
./usr/share/icons/hicolor/scalable/apps/quorlane.svg
./usr/share/man/man1/quorlane-cli.1.gz
./usr/share/man/man1/quorlane-device.1.gz
./usr/share/man/man1/quorlane.1.gz"
dpkg-deb -c "$deb" >"$work/contents"
files=$(awk '$1 !~ /^d/ {print $6}' "$work/contents" | sort)
[ "$files" = "$expected" ] || fail "files differ:$(diff <(echo "$expected") <(echo "$files") || true)"
awk '$2 != "root/root" {print "not root/root: " $0; bad=1} END {exit bad}' "$work/contents" || fail "ownership"
for p in usr/bin/quorlane usr/bin/quorlane-cli usr/bin/quorlane-device usr/lib/nagios/plugins/check_quorlane; do
  grep -q "^-rwxr-xr-x .* ./$p\$" "$work/contents" || fail "$p is not mode 0755"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/quorlane.desktop" || fail "desktop entry"
grep -qx 'Exec=quorlane' "$root/usr/share/applications/quorlane.desktop" || fail "desktop entry runs another program"

# The licence and the changelog, as Debian reads them.
doc=$root/usr/share/doc/quorlane
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not machine-readable"
grep -qx 'License: Expat' "$doc/copyright" || fail "copyright names no licence"
zcat "$doc/changelog.gz" | head -1 | grep -q "^quorlane ($version) " || fail "changelog: $(zcat "$doc/changelog.gz" | head -1)"

# The units: what each runs; the system's as the user quorlane, sandboxed.
system=$root/usr/lib/systemd/system
user=$root/usr/lib/systemd/user
expect_line() { grep -qx -- "$2" "$1" || fail "$(basename "$(dirname "$1")")/$(basename "$1") lacks: $2"; }
expect_line "$system/quorlane-upkeep.service" 'ExecStart=/usr/bin/quorlane-cli --settings /etc/quorlane/Setting.ini upkeep'
expect_line "$system/quorlane-upkeep@.service" 'ExecStart=/usr/bin/quorlane-cli --settings /etc/quorlane/%i.ini upkeep'
expect_line "$system/quorlane-sync.service" 'ExecStart=/usr/bin/quorlane-cli --settings /etc/quorlane/Setting.ini sync'
expect_line "$system/quorlane-sync@.service" 'ExecStart=/usr/bin/quorlane-cli --settings /etc/quorlane/%i.ini sync'
expect_line "$user/quorlane-upkeep.service" 'ExecStart=/usr/bin/quorlane-cli upkeep'
for unit in "$system"/*.service; do
  for line in User=quorlane Group=quorlane SupplementaryGroups=dialout StateDirectory=quorlane \
              ProtectSystem=strict ReadWritePaths=/etc/quorlane 'DeviceAllow=char-ttyS rw' 'DeviceAllow=char-ttyUSB rw' \
              'DeviceAllow=char-ttyACM rw' 'DeviceAllow=char-pts rw' 'RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6'; do
    expect_line "$unit" "$line"
  done
  # The host clock's state is read with adjtimex, and Sync asks for real-time
  # scheduling with sched_setscheduler: the filter's words after its last
  # blocking one allow both, and the limits let the service have it.
  allowed=$(grep '^SystemCallFilter=' "$unit" | sed -n '/^SystemCallFilter=~/,$p' | tail -n +2 | tr '\n' ' ')
  for call in adjtimex sched_setscheduler; do
    case " $allowed" in *"=$call "* | *" $call "*) ;; *) fail "$unit: $call is not allowed after the last blocking filter" ;; esac
  done
  for line in RestrictRealtime=no LimitRTPRIO=10 LimitMEMLOCK=256M; do expect_line "$unit" "$line"; done
  ! grep -q '^ProtectClock=yes' "$unit" || fail "$unit: ProtectClock=yes blocks reading the host clock's state"
done
for unit in "$system"/quorlane-upkeep.timer "$system"/quorlane-upkeep@.timer "$user"/quorlane-upkeep.timer; do
  expect_line "$unit" OnCalendar=daily
  expect_line "$unit" Persistent=true
done
for unit in "$system"/quorlane-sync.timer "$system"/quorlane-sync@.timer; do
  expect_line "$unit" OnCalendar=hourly
done
for unit in "$system"/quorlane-upkeep.path "$system"/quorlane-upkeep@.path "$user"/quorlane-upkeep.path; do
  expect_line "$unit" PathChanged=/usr/share/zoneinfo/tzdata.zi
done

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
verify --system "$system" quorlane-sync.service quorlane-sync.timer quorlane-sync@studio.service quorlane-sync@studio.timer \
  quorlane-upkeep.service quorlane-upkeep.timer quorlane-upkeep.path \
  quorlane-upkeep@studio.service quorlane-upkeep@studio.timer quorlane-upkeep@studio.path
verify --user "$user" quorlane-upkeep.service quorlane-upkeep.timer quorlane-upkeep.path

# The sandbox: each system service's exposure, as systemd-analyze security
# rates it, stays at 2.5 or lower.
for unit in "$system"/*.service; do
  SYSTEMD_LOG_COLOR=0 systemd-analyze security --offline=yes "$unit" >"$work/security.out" 2>&1 ||
    fail "systemd-analyze security $unit: $(tail -3 "$work/security.out")"
  score=$(sed -n 's/^.*Overall exposure level for [^:]*: \([0-9.]*\) .*$/\1/p' "$work/security.out")
  [ -n "$score" ] || fail "no exposure level for $unit: $(tail -3 "$work/security.out")"
  awk -v s="$score" 'BEGIN {exit !(s <= 2.5)}' || fail "$(basename "$unit") is exposed $score (2.5 at most)"
done

# The service user and its folders, as systemd-sysusers and systemd-tmpfiles
# make them from the installed files in a root of their own.
sysroot=$work/sysroot
mkdir -p "$sysroot/etc"
systemd-sysusers --root="$sysroot" "$root/usr/lib/sysusers.d/quorlane.conf" >/dev/null 2>&1 || fail "systemd-sysusers"
grep -q '^quorlane:x:[0-9]*:[0-9]*:[^:]*:/var/lib/quorlane:/usr/sbin/nologin$' "$sysroot/etc/passwd" ||
  fail "no user quorlane: $(cat "$sysroot/etc/passwd")"
ids=$(awk -F: '$1 == "quorlane" {print $3 ":" $4}' "$sysroot/etc/passwd")
systemd-tmpfiles --root="$sysroot" --create "$root/usr/lib/tmpfiles.d/quorlane.conf" >/dev/null 2>&1 || fail "systemd-tmpfiles"
[ "$(stat -c '%a %u:%g' "$sysroot/etc/quorlane")" = "2775 $ids" ] || fail "/etc/quorlane: $(stat -c '%a %u:%g' "$sysroot/etc/quorlane")"
[ "$(stat -c '%a %u:%g' "$sysroot/var/lib/quorlane")" = "750 $ids" ] || fail "/var/lib/quorlane: $(stat -c '%a %u:%g' "$sysroot/var/lib/quorlane")"

# The maintainer scripts apply both, with systemd's tools where they are and
# Debian's own where they are not; purge takes away what they made.
dpkg-deb -e "$deb" "$work/control"
for script in postinst prerm postrm; do
  [ -x "$work/control/$script" ] || fail "no executable $script"
  sh -n "$work/control/$script" || fail "$script does not parse"
done
# The scripts run with stand-ins for every tool they call (and nothing else on
# PATH), so the test changes nothing on this machine.
stubs=$work/stubs
mkdir -p "$stubs/with" "$stubs/without"
for tool in systemd-sysusers systemd-tmpfiles adduser install getent systemctl; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n[ "%s" != getent ]\n' "$tool" "$work" "$tool" >"$stubs/with/$tool"
  chmod 755 "$stubs/with/$tool"
  case $tool in systemd-*) ;; *) cp "$stubs/with/$tool" "$stubs/without/" ;; esac
done
: >"$work/calls"
PATH=$stubs/with "$work/control/postinst" configure || fail "postinst with systemd"
grep -qx 'systemd-sysusers quorlane.conf' "$work/calls" && grep -qx 'systemd-tmpfiles --create quorlane.conf' "$work/calls" &&
  ! grep -q '^adduser\|^install' "$work/calls" || fail "postinst with systemd ran: $(cat "$work/calls")"
: >"$work/calls"
PATH=$stubs/without "$work/control/postinst" configure || fail "postinst without systemd"
grep -q '^adduser --system --group --home /var/lib/quorlane ' "$work/calls" || fail "postinst without systemd: $(cat "$work/calls")"
grep -qx 'install -d -o quorlane -g quorlane -m 2775 /etc/quorlane' "$work/calls" || fail "postinst without systemd: $(cat "$work/calls")"
grep -q '^    rm -rf /etc/quorlane /var/lib/quorlane$' "$work/control/postrm" || fail "postrm purge leaves the folders"

# Where each unit's history goes, given the environment systemd gives it: the
# user's under ~/.local/state, where the window and `history` read it (a user
# unit's StateDirectory= would put it under ~/.config on systemd 252); the
# system's in its StateDirectory=.
! grep -q '^StateDirectory=' "$user/quorlane-upkeep.service" || fail "the user unit sets StateDirectory="
history_place() {  # history_place VAR=VALUE...: the history file the packaged program uses with that environment
  env -i "$@" "$root/usr/bin/quorlane-cli" --settings "$work/home-env/Setting.ini" history 2>&1 |
    sed -n 's/^No device command is recorded in \(.*\) for .*$/\1/p'
}
mkdir -p "$work/home-env"
: >"$work/home-env/Setting.ini"
unit_env=$(sed -n 's/^Environment=//p' "$user/quorlane-upkeep.service")
# shellcheck disable=SC2086
place=$(history_place HOME="$work/home-env" $unit_env)
[ "$place" = "$work/home-env/.local/state/quorlane/history.jsonl" ] || fail "the user unit's history goes to '$place'"
place=$(history_place HOME=/var/lib/quorlane STATE_DIRECTORY=/var/lib/quorlane)
[ "$place" = /var/lib/quorlane/history.jsonl ] || fail "the system units' history goes to '$place'"

# The monitoring plugin, called as Nagios calls it: a clock never loaded is
# CRITICAL, a file that cannot be read UNKNOWN, never anything else.
plugin=$root/usr/lib/nagios/plugins/check_quorlane
set +e
out=$(QUORLANE_CLI=$root/usr/bin/quorlane-cli STATE_DIRECTORY=$work/home-env "$plugin" --settings "$work/home-env/Setting.ini")
status=$?
set -e
[ "$status" = 2 ] && [[ "$out" == "QUORLANE CRITICAL - Setting: never loaded from here"* ]] || fail "check_quorlane ($status): $out"
set +e
out=$(QUORLANE_CLI=$root/usr/bin/quorlane-cli "$plugin" --settings "$work/no-such.ini")
status=$?
set -e
[ "$status" = 3 ] && [[ "$out" == "QUORLANE UNKNOWN - "*"no-such.ini"* ]] || fail "check_quorlane ($status): $out"
set +e
out=$(QUORLANE_CLI=$root/usr/bin/quorlane-cli "$plugin" --settings "$work/home-env/Setting.ini" --dst-critical x)
status=$?
set -e
[ "$status" = 3 ] && [[ "$out" == "QUORLANE UNKNOWN - "*"--dst-critical"* ]] || fail "check_quorlane ($status): $out"

# The README's Prometheus alert rule is one Prometheus accepts.
command -v promtool >/dev/null || fail "promtool is not installed (scripts/setup.sh installs it)"
sed -n '/^## Watching the clocks/,/^## /p' "$doc/README.md" | awk '/^```yaml/ {f=1; next} /^```/ {f=0} f' >"$work/rules.yml"
grep -q '^groups:' "$work/rules.yml" || fail "README has no alert rule under Watching the clocks"
promtool check rules "$work/rules.yml" >"$work/promtool.out" 2>&1 || fail "README's alert rule: $(cat "$work/promtool.out")"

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
echo "package $(basename "$deb") checked: $(echo "$expected" | wc -l) files, lintian clean, units verified and sandboxed"
