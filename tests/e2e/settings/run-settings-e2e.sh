#!/usr/bin/env bash
# Runs the Settings end-to-end tests in a world of their own, torn down at exit: a private
# network namespace (so the fake service can take the build's loopback service port without
# meeting anything else on this machine), an X server, a D-Bus session, and a PulseAudio
# server with two virtual microphones:
#   "quietmic" (the default), listening to a sink that plays a faint hum, and
#   "tonemic" (listed as "Virtual Source tonemic on Monitor of Null Output"), listening to a
#   sink that plays a loud tone.
#
#   run-settings-e2e.sh PYTHON TEST_NAME...
# The environment names the binaries (ZUB_BINARY, ZUB_SETTINGS_PROBED, ZUB_GRAB_KEY) and
# the service URL (ZUB_SERVICE_URL).
set -euo pipefail
if [ -z "${ZUB_SETTINGS_E2E_INSIDE:-}" ]; then
  export ZUB_SETTINGS_E2E_INSIDE=1
  exec "$(dirname "$0")/../spool/isolated.sh" "$0" "$@"
fi

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
. "$here/../scratch.sh"
python=${1:?python}
shift

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  pulseaudio --kill 2>/dev/null || true
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  remove_scratch "$scratch"
}
trap cleanup EXIT

mkdir -m 700 -p "$scratch/home" "$scratch/runtime"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" ZUB_E2E_SCRATCH="$scratch"
export XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$scratch/display")"

eval "$(dbus-launch --sh-syntax)"
pids+=("$DBUS_SESSION_BUS_PID")

pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit -n \
  --load="module-native-protocol-unix" \
  --load="module-null-sink sink_name=quietsink" \
  --load="module-virtual-source source_name=quietmic master=quietsink.monitor" \
  --load="module-null-sink sink_name=tonesink" 2>"$scratch/pulse.log"
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl load-module module-virtual-source source_name=tonemic master=tonesink.monitor >"$scratch/tonemic.module"
pactl set-default-source quietmic
ffmpeg -v error -f lavfi -i "sine=frequency=880:duration=5" -ar 48000 "$scratch/tone.wav"
( while true; do paplay --latency-msec=10 --device=tonesink "$scratch/tone.wav" || exit 0; done ) &
pids+=($!)
# A faint hum on the default: digital silence encodes to almost nothing, and the client
# drops recordings that small as too short.
ffmpeg -v error -f lavfi -i "sine=frequency=220:duration=5" -af "volume=0.003" -ar 48000 "$scratch/hum.wav"
( while true; do paplay --latency-msec=10 --device=quietsink "$scratch/hum.wav" || exit 0; done ) &
pids+=($!)

cd "$here"
"$python" -m unittest -v "$@"
