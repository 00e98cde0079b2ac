#!/usr/bin/env bash
# End to end: the real zub binary records a spoken sentence through the system-wide hotkey.
#
#   run-capture-e2e.sh ZUB_BINARY SERVICE_URL [HOLD_SECONDS]
#
# Starts, all private to this run and torn down at exit: an X server (Xvfb), a D-Bus
# session, a PulseAudio server whose default microphone is a virtual source fed by espeak-ng
# speech, and a fake zub service (fake_service.py) on the port of SERVICE_URL, which must be
# the URL the binary was built with (ZUB_SERVICE_URL). Then it holds the recording key
# (default "Meta", registered system-wide as Super+Space) with xdotool, and checks the
# upload: one multipart part "audio" named "recording.webm", "audio/webm;codecs=opus", a
# file ffprobe accepts whose length is within 0.5 s of the push-to-talk span and that
# holds sound, then the transcript's note update.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
. "$here/../../../e2e/scratch.sh"
zub=${1:?zub binary}
url=${2:?service URL, e.g. http://127.0.0.1:8787}
hold=${3:-3}
port=${url##*:}

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  pulseaudio --kill 2>/dev/null || true
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  remove_scratch "$scratch"
}
trap cleanup EXIT

mkdir -m 700 -p "$scratch/home" "$scratch/runtime" "$scratch/out"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
unset WAYLAND_DISPLAY

# X server on a free display.
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$scratch/display")"

# D-Bus session.
eval "$(dbus-launch --sh-syntax)"
pids+=("$DBUS_SESSION_BUS_PID")

# Sound: a null sink, a virtual microphone listening to it, and speech played into it on a
# loop. Low player latency makes the sink render small blocks, as a real microphone would.
pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit -n \
  --load="module-native-protocol-unix" \
  --load="module-null-sink sink_name=zubsink" \
  --load="module-virtual-source source_name=zubmic master=zubsink.monitor" 2>"$scratch/pulse.log"
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-source zubmic
espeak-ng -w "$scratch/speech.wav" "Remember to call the printer about the brochures before Thursday."
( while true; do paplay --latency-msec=10 --device=zubsink "$scratch/speech.wav" || exit 0; done ) &
pids+=($!)

python3 "$here/fake_service.py" "$port" "$scratch/out" &
pids+=($!)
for _ in $(seq 50); do python3 -c "import urllib.request,sys; urllib.request.urlopen(sys.argv[1])" "$url/api/me" 2>/dev/null && break; sleep 0.1; done

QT_QPA_PLATFORM=xcb "$zub" >"$scratch/zub.log" 2>&1 &
pids+=($!)
for _ in $(seq 150); do xdotool search --name '^zub\.?$' >/dev/null 2>&1 && break; sleep 0.1; done
# The main screen loads, reads the key and registers it with the shell.
for _ in $(seq 100); do grep -q '"/api/modes"' "$scratch/out/requests.jsonl" 2>/dev/null && break; sleep 0.1; done
sleep 1.5

start=$(date +%s.%N)
xdotool keydown super space
sleep "$hold"
xdotool keyup space super
stop=$(date +%s.%N)

for _ in $(seq 100); do [ -s "$scratch/out/upload-1.webm" ] && break; sleep 0.1; done
if ! [ -s "$scratch/out/upload-1.webm" ]; then
  echo "FAIL: no upload arrived" >&2
  cat "$scratch/zub.log" >&2
  exit 1
fi

python3 - "$scratch/out" "$start" "$stop" <<'PY'
import json, subprocess, sys
out, start, stop = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
entries = [json.loads(l) for l in open(out + "/requests.jsonl")]
upload = next(e for e in entries if e["path"] == "/api/transcribe")
assert upload["part"] == "audio", upload
assert upload["fileName"] == "recording.webm", upload
assert upload["contentType"].replace(" ", "") == "audio/webm;codecs=opus", upload
probe = subprocess.run(["ffprobe", "-v", "error", "-print_format", "json", "-show_streams", "-show_packets",
                        upload["file"]], capture_output=True, text=True)
assert probe.returncode == 0 and not probe.stderr, probe.stderr
info = json.loads(probe.stdout)
assert info["streams"][0]["codec_name"] == "opus", info["streams"][0]
seconds = max(float(p["pts_time"]) + float(p.get("duration_time", 0)) for p in info["packets"])
# Push-to-talk starts 200 ms into the hold.
expected = (stop - start) - 0.2
print("held %.2f s, recorded %.2f s (%d bytes)" % (stop - start, seconds, upload["bytes"]))
assert abs(seconds - expected) <= 0.5, (seconds, expected)
# Speech, not silence: the virtual microphone's sentence reached the file.
volume = subprocess.run(["ffmpeg", "-hide_banner", "-i", upload["file"], "-af", "volumedetect", "-f", "null", "-"],
                        capture_output=True, text=True).stderr
mean = float(volume.split("mean_volume:")[1].split("dB")[0])
print("mean volume %.1f dB" % mean)
assert mean > -45, volume
paths = [(e["method"], e["path"]) for e in entries]
assert ("POST", "/api/notes") in paths and ("PATCH", "/api/notes/e2enote0") in paths, paths
print("PASS")
PY
