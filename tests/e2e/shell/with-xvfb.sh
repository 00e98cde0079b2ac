#!/usr/bin/env bash
# Runs a command inside a private X server and a private D-Bus session (which activates no
# services: no keyring, so the token lives in its fallback file), with a private home and
# runtime directory, then tears all of it down:
#   with-xvfb.sh COMMAND [ARGS...]
# The X server picks a free display itself (-displayfd); no window manager runs.
set -euo pipefail

scratch=$(mktemp -d)
cleanup() {
  if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.05
done
if ! [ -s "$scratch/display" ]; then
  echo "with-xvfb: the X server did not start" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi

mkdir -m 700 -p "$scratch/home" "$scratch/runtime"
export DISPLAY=":$(head -n1 "$scratch/display")"
export HOME="$scratch/home"
export XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_CONFIG_HOME="$scratch/home/.config"
export XDG_DATA_HOME="$scratch/home/.local/share"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
dbus-run-session --config-file="$(dirname "$0")/session-bus.conf" -- "$@"
