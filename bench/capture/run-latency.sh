#!/usr/bin/env bash
# Runs bench_capture_latency against a PulseAudio server of its own (a null sink and a
# virtual microphone playing a tone), so it works on a machine without a sound card.
# Usage: run-latency.sh <build-dir>
set -euo pipefail
build=${1:?build directory}
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime PULSE_RUNTIME_PATH=$runtime/pulse HOME=${HOME:-$runtime}
cleanup() { pulseaudio --kill 2>/dev/null || true; rm -rf "$runtime"; }
trap cleanup EXIT
pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit -n \
  --load="module-native-protocol-unix" \
  --load="module-null-sink sink_name=zubsink" \
  --load="module-virtual-source source_name=zubmic master=zubsink.monitor" 2>/dev/null
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-source "${ZUB_BENCH_SOURCE:-zubmic}"
# Something to hear: a tone looped into the sink the virtual microphone listens to.
sox -n -r 48000 -c 1 -b 16 "$runtime/tone.wav" synth 30 sine 440 vol 0.3
# A player asking for low latency makes the null sink render in small blocks, as a
# real microphone delivers them; with the default 2 s target the monitor hands data over
# in bursts and the figure would measure the test rig instead of the client.
paplay --latency-msec=10 --device=zubsink "$runtime/tone.wav" &
QT_QPA_PLATFORM=offscreen "$build/bench/capture/bench_capture_latency"
