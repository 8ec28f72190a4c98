#!/usr/bin/env bash
# Checks what a user gets from a build of the package preset (scripts/package): the tree that
# `cmake --install` makes under a DESTDIR, its desktop entry, autostart entry, metainfo and man
# page, the installed program started offscreen against a NetworkManager stand-in, and the
# Debian package's fields, contents, and install and removal in a scratch root.
# Usage: packaging/check-install.sh [build-dir]   (default build/package)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/package}

work=$(mktemp -d)
pids=()
cleanup() {
  # The program stores its profile as it ends: wait for that before the folder goes.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "check-install: $*" >&2
  exit 1
}

expected_files() {  # prefix, without its leading slash
  echo etc/xdg/autostart/varnel.desktop
  sed "s|^|$1/|" <<'EOF'
bin/varnel
share/applications/varnel.desktop
share/doc/varnel/changelog.gz
share/doc/varnel/copyright
share/icons/hicolor/128x128/apps/varnel.png
share/icons/hicolor/16x16/apps/varnel.png
share/icons/hicolor/22x22/apps/varnel.png
share/icons/hicolor/24x24/apps/varnel.png
share/icons/hicolor/256x256/apps/varnel.png
share/icons/hicolor/32x32/apps/varnel.png
share/icons/hicolor/48x48/apps/varnel.png
share/icons/hicolor/64x64/apps/varnel.png
share/icons/hicolor/scalable/apps/varnel.svg
share/man/man1/varnel.1.gz
share/metainfo/com.quillfen.varnel.metainfo.xml
EOF
}
installed_files() {
  (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort)
}

# The installed tree at both system prefixes: every file, nothing else, and the autostart entry
# where sessions look. Another prefix keeps the entry beside its other files.
for prefix in usr/local usr; do
  root=$work/root-${prefix//\//-}
  DESTDIR=$root cmake --install "$build" --prefix "/$prefix" >/dev/null
  diff -u <(expected_files "$prefix" | LC_ALL=C sort) <(installed_files "$root") ||
    fail "cmake --install --prefix /$prefix made another tree"
done
DESTDIR=$work/root-opt cmake --install "$build" --prefix /opt/varnel >/dev/null
[ -f "$work/root-opt/opt/varnel/etc/xdg/autostart/varnel.desktop" ] ||
  fail "cmake --install --prefix /opt/varnel put the autostart entry elsewhere"
[ -z "$(find "$work/root-opt" -path "$work/root-opt/opt" -prune -o -type f -print)" ] ||
  fail "cmake --install --prefix /opt/varnel wrote outside its prefix"

[ -x "$root/usr/bin/varnel" ] || fail "the program is not executable"
for size in 16 22 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x$size/apps/varnel.png
  read -r w h < <(od -An -j16 -N8 --endian=big -tu4 "$png")  # the PNG header's width and height
  [ "$w $h" = "$size $size" ] || fail "$png is $w x $h"
done

# The three files the desktop reads, and what they name is what was installed.
for entry in usr/share/applications/varnel.desktop etc/xdg/autostart/varnel.desktop; do
  out=$(desktop-file-validate "$root/$entry" 2>&1) || fail "$entry: $out"
  [ -z "$out" ] || fail "$entry: $out"
  grep -qx 'Exec=varnel' "$root/$entry" || fail "$entry does not start varnel"
  grep -qx 'Icon=varnel' "$root/$entry" || fail "$entry does not show the installed icon"
done
metainfo=$root/usr/share/metainfo/com.quillfen.varnel.metainfo.xml
out=$(appstreamcli validate --pedantic --no-net --no-color "$metainfo" 2>&1) ||
  fail "the metainfo does not validate: $out"
! grep -q '^P:' <<<"$out" || fail "the metainfo has pedantic remarks: $out"
grep -q '<launchable type="desktop-id">varnel.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not launch the installed desktop entry"
out=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/varnel.1.gz" 2>&1 >/dev/null)
[ -z "$out" ] || fail "the man page: $out"

# The installed program against the stand-in on a private bus: it starts the first period
# within its first seconds, in an owner-only profile.
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
pids+=("$(sed -n 2p <<<"$bus")")
DBUS_SYSTEM_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
export DBUS_SYSTEM_BUS_ADDRESS
/usr/bin/python3 -m dbusmock --system --template networkmanager >/dev/null 2>&1 &
pids+=("$!")
settle() {  # condition, tenths of a second
  for _ in $(seq "$2"); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}
settle "gdbus call --system --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
          --method org.freedesktop.DBus.NameHasOwner org.freedesktop.NetworkManager 2>/dev/null |
        grep -q true" 100 || fail "the NetworkManager stand-in did not come up"

home=$work/home
mkdir -p "$home/run" && chmod 700 "$home/run"
profile=$home/config/Quillfen/Varnel.conf
next_first() { date -d "$(date +%Y-%m-01) +1 month" +%Y%m%d; }
before=$(next_first)
env -u DBUS_SESSION_BUS_ADDRESS HOME="$home" XDG_CONFIG_HOME="$home/config" \
  XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen "$root/usr/bin/varnel" &
program=$!
pids+=("$program")
settle "grep -q '^TotalTimeI=' '$profile' 2>/dev/null" 80 || fail "no first period in the profile"
after=$(next_first)
grep -qx -e "ResetDayNext=$before" -e "ResetDayNext=$after" "$profile" ||
  fail "the first period does not end on the first of next month: $(cat "$profile")"
{ grep -qx 'TotalTimeP=0' "$profile" && grep -qx 'TotalTimeI=0' "$profile"; } ||
  fail "the first period does not start at zero: $(cat "$profile")"
[ "$(stat -c %a "$profile")" = 600 ] || fail "the profile is readable by others"
kill -0 "$program" 2>/dev/null || fail "the installed program ended by itself"

# The package: the install tree, a conffile for the autostart entry, the libraries the binary
# links and the font. Its dependencies resolve here, and it installs into and leaves a scratch
# root cleanly.
debs=("$build"/varnel_*.deb)
{ [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ]; } || fail "expected one varnel_*.deb in $build"
deb=$(realpath "${debs[0]}")
diff -u <(expected_files usr | LC_ALL=C sort) \
  <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | LC_ALL=C sort) ||
  fail "the package holds another tree"
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)" = /etc/xdg/autostart/varnel.desktop ] ||
  fail "the autostart entry is not a conffile"
depends=$(dpkg-deb -f "$deb" Depends)
for p in fonts-ipafont-gothic libqt6widgets6 libqt6dbus6 libsodium23 libsqlite3-0 libc6; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = "network-manager, ppp" ] ||
  fail "Recommends is $(dpkg-deb -f "$deb" Recommends)"
dpkg-deb -f "$deb" Description | grep -q pppd || fail "the description does not name pppd links"
[ "$(zcat "$root/usr/share/doc/varnel/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = \
  "$(dpkg-deb -f "$deb" Version)" ] || fail "the changelog is not of the package's version"
apt-get install -s -qq --no-install-recommends "$deb" | grep -q '^Inst varnel ' ||
  fail "apt cannot install the package here"

scratch=$work/scratch
mkdir -p "$scratch/var/lib/dpkg/"{info,updates,triggers}
touch "$scratch/var/lib/dpkg/"{status,available}
dpkg_scratch() { dpkg --root="$scratch" --log=/dev/null "$@" >/dev/null 2>&1; }
leftover() { (cd "$scratch" && find . -path ./var -prune -o -type f -printf '%P\n'); }
# The scratch root has an empty package database, so the dependencies cannot be met there.
dpkg_scratch --force-depends -i "$deb" || fail "dpkg cannot install the package"
dpkg_scratch -r varnel || fail "dpkg cannot remove the package"
[ "$(leftover)" = etc/xdg/autostart/varnel.desktop ] || fail "removal leaves: $(leftover)"
dpkg_scratch --purge varnel || fail "dpkg cannot purge the package"
[ -z "$(leftover)" ] || fail "purge leaves: $(leftover)"

echo "check-install: the installed tree, its desktop files, the program and the package are fine"
