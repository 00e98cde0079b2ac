#!/usr/bin/env bash
# Installs the build into a scratch root and checks what the desktop needs to launch zub:
# the program, the zubd it starts beside it, its freedesktop entry and its icons.
#   check-install.sh BUILD-DIR
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null

fail() { echo "check-install: $*" >&2; exit 1; }
[ -x "$root/usr/bin/zub" ] || fail "usr/bin/zub is missing or not executable"
[ -x "$root/usr/bin/zubd" ] || fail "usr/bin/zubd, which zub starts for a local address, is missing"
entry="$root/usr/share/applications/zub.desktop"
[ -f "$entry" ] || fail "the desktop entry is missing"
for line in "Type=Application" "Name=zub" "Exec=zub" "Icon=zub" "Comment=zub — for people who think out loud"; do
  grep -qxF "$line" "$entry" || fail "the desktop entry lacks '$line'"
done
for icon in scalable/apps/zub.svg 32x32/apps/zub.png 128x128/apps/zub.png 256x256/apps/zub.png; do
  [ -s "$root/usr/share/icons/hicolor/$icon" ] || fail "icon $icon is missing"
done
# PNG width and height, big-endian, right after the IHDR tag.
size=$(od -An -tx1 -j16 -N8 "$root/usr/share/icons/hicolor/256x256/apps/zub.png" | tr -d ' \n')
[ "$size" = "0000010000000100" ] || fail "the 256 px icon is not 256 x 256 ($size)"
echo "check-install: ok"
