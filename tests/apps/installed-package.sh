#!/bin/sh
# Makes the Debian package, unpacks it into a scratch root and plays level 1 with the installed
# game, started from a folder with no content in it: the game must find its own.
# usage: installed-package.sh BUILD_DIR SCRATCH_DIR
set -eu
build=$1
work=$2
rm -rf "$work"
mkdir -p "$work/root" "$work/elsewhere"
cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/pkg/satchel_*.deb)
dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/satchel usr/bin/satchel-tools usr/share/satchel/content/Project.json \
         usr/share/applications/satchel.desktop usr/share/icons/hicolor/scalable/apps/satchel.svg; do
  [ -e "$work/root/$f" ] || { echo "the package lacks $f"; dpkg-deb -c "$deb"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q libepoxy0 || { echo "the package does not depend on libepoxy0"; exit 1; }
cd "$work/elsewhere"
"$work/root/usr/bin/satchel-tools" check --content "$work/root/usr/share/satchel/content" >"$work/check.log" 2>&1 ||
  { cat "$work/check.log"; exit 1; }
"$work/root/usr/bin/satchel" --headless --quiet --prefs "$work/prefs.sqlite" --autoplay --dt 0.02 --seconds 10 \
  --now 2026-01-02T03:04:05 --dump "$work/dump.json"
# The store the run left says level 1 was won.
level=$(grep -B1 '"key": "User_Level"' "$work/dump.json" | sed -n 's/.*"int": \([0-9]*\).*/\1/p')
[ -n "$level" ] && [ "$level" -ge 2 ] || { echo "the installed game did not win level 1 (stored level: ${level:-none})"; exit 1; }
echo "installed package plays: level $level reached"
