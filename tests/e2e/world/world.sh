#!/usr/bin/env bash
# The world a real-binary test runs in, private to that test and torn down when it ends:
#
#   world.sh [--desktop] [--microphone SENTENCE | --two-microphones] [--] COMMAND [ARGS...]
#
# Always: a network namespace of its own with only a loopback, so the service port the client
# was built with is free whatever else runs on this machine, and a scratch folder ($ZUB_WORLD).
# X servers are found by their socket files in /tmp/.X11-unix, which a network namespace does
# not separate: an Xvfb in here would replace the socket file of a display outside with the
# same number (and remove it when it stops). So the namespace also gets a private mount of an
# empty socket folder.
#
# --desktop           an X server (Xvfb, no window manager), a D-Bus session that activates
#                     no service (session-bus.conf: the test brings every service it wants),
#                     and a private home and runtime folder under $ZUB_WORLD.
# --microphone TEXT   a PulseAudio server whose default source "zubmic" hears espeak-ng
#                     saying TEXT, on a loop.
# --two-microphones   a PulseAudio server with two sources: "quietmic" (the default) hears a
#                     faint hum, "tonemic" a loud tone; the module number of tonemic is in
#                     $ZUB_WORLD/tonemic.module, so that a test can unplug it.
#
# Where the system allows no namespace, the command runs in the machine's own network (the
# build then runs these tests one at a time; see CMakeLists.txt here).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${ZUB_WORLD_NAMESPACED:-}" ]; then
  export ZUB_WORLD_NAMESPACED=1
  mkdir -p /tmp/.X11-unix 2>/dev/null || true
  inside='ip link set lo up && mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && exec "$@"'
  if unshare --net --mount true 2>/dev/null; then
    exec unshare --net --mount --propagation private bash -c "$inside" world "$0" "$@"
  fi
  if unshare --map-root-user --net --mount true 2>/dev/null; then
    exec unshare --map-root-user --net --mount --propagation private bash -c "$inside" world "$0" "$@"
  fi
  echo "world: no private network namespace on this system; running in the machine's own" >&2
fi
unset ZUB_WORLD_NAMESPACED

desktop=""
sound=""
sentence=""
while [ $# -gt 0 ]; do
  case $1 in
    --desktop) desktop=1; shift ;;
    --microphone) sound=speech; sentence=${2:?--microphone needs the sentence it hears}; shift 2 ;;
    --two-microphones) sound=two; shift ;;
    --) shift; break ;;
    -*) echo "world: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: world.sh [--desktop] [--microphone SENTENCE | --two-microphones] [--] COMMAND [ARGS...]" >&2; exit 2; }

ZUB_WORLD=$(mktemp -d)
export ZUB_WORLD
helpers=()
cleanup() {
  local status=$?
  for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -z "$sound" ] || pulseaudio --kill 2>/dev/null || true
  for pid in "${helpers[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "${ZUB_E2E_KEEP:-}" ]; then
    echo "kept: $ZUB_WORLD"
  else
    # Told to stop, the sound server and the players may still write their last files here
    # for a moment: one rm could fail the run after its test passed.
    for _ in $(seq 50); do rm -rf "$ZUB_WORLD" 2>/dev/null && break; sleep 0.1; done
    rm -rf "$ZUB_WORLD"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir -m 700 -p "$ZUB_WORLD/home" "$ZUB_WORLD/runtime"
export HOME="$ZUB_WORLD/home" XDG_RUNTIME_DIR="$ZUB_WORLD/runtime"
export XDG_CONFIG_HOME="$ZUB_WORLD/home/.config" XDG_DATA_HOME="$ZUB_WORLD/home/.local/share"

if [ -n "$desktop" ]; then
  exec 3>"$ZUB_WORLD/display"
  Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset >"$ZUB_WORLD/xvfb.log" 2>&1 &
  helpers+=($!)
  exec 3>&-
  for _ in $(seq 200); do [ -s "$ZUB_WORLD/display" ] && break; sleep 0.05; done
  if ! [ -s "$ZUB_WORLD/display" ]; then
    echo "world: the X server did not start" >&2
    cat "$ZUB_WORLD/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$ZUB_WORLD/display")"
  export QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
fi

# Plays FILE into SINK until the world ends. Low player latency makes the sink render small
# blocks, as a real microphone would.
play_on_loop() {
  ( while true; do paplay --latency-msec=10 --device="$1" "$2" 2>>"$ZUB_WORLD/player.log" || exit 0; done ) &
  helpers+=($!)
}

start_sound_server() {
  pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit -n \
    --load="module-native-protocol-unix" "$@" 2>"$ZUB_WORLD/pulse.log"
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "world: the sound server did not start" >&2
  cat "$ZUB_WORLD/pulse.log" >&2
  exit 1
}

case $sound in
  speech)
    start_sound_server --load="module-null-sink sink_name=zubsink" \
      --load="module-virtual-source source_name=zubmic master=zubsink.monitor"
    pactl set-default-source zubmic
    espeak-ng -w "$ZUB_WORLD/speech.wav" "$sentence"
    play_on_loop zubsink "$ZUB_WORLD/speech.wav"
    ;;
  two)
    start_sound_server --load="module-null-sink sink_name=quietsink" \
      --load="module-virtual-source source_name=quietmic master=quietsink.monitor" \
      --load="module-null-sink sink_name=tonesink"
    pactl load-module module-virtual-source source_name=tonemic master=tonesink.monitor >"$ZUB_WORLD/tonemic.module"
    pactl set-default-source quietmic
    ffmpeg -v error -f lavfi -i "sine=frequency=880:duration=5" -ar 48000 "$ZUB_WORLD/tone.wav"
    play_on_loop tonesink "$ZUB_WORLD/tone.wav"
    # Digital silence encodes to almost nothing, and the client drops recordings that small
    # as too short: the default hears a hum instead.
    ffmpeg -v error -f lavfi -i "sine=frequency=220:duration=5" -af "volume=0.003" -ar 48000 "$ZUB_WORLD/hum.wav"
    play_on_loop quietsink "$ZUB_WORLD/hum.wav"
    ;;
esac

export PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}"
status=0
if [ -n "$desktop" ]; then
  dbus-run-session --config-file="$here/session-bus.conf" -- "$@" || status=$?
else
  "$@" || status=$?
fi
exit "$status"
