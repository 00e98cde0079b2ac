#!/usr/bin/env bash
# End to end: the real zub binary records a spoken sentence through the system-wide hotkey.
# Run inside tests/e2e/world/world.sh --desktop --microphone SENTENCE (a private X server,
# D-Bus session, home and network, and a default microphone hearing the sentence):
#
#   run-capture-e2e.sh [HOLD_SECONDS]
#
# The fake service (tests/e2e/world/fakeservice.py) takes the port of ZUB_SERVICE_URL, the URL
# the binary (ZUB_BINARY) was built with. Then it holds the recording key (default "Meta",
# registered system-wide as Super+Space) with xdotool, and checks the upload: one multipart
# part "audio" named "recording.webm", "audio/webm;codecs=opus", a file ffprobe accepts whose
# length is within 0.5 s of the push-to-talk span and that holds sound, then the transcript's
# note update.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zub=${ZUB_BINARY:?zub binary}
url=${ZUB_SERVICE_URL:?service URL, e.g. http://127.0.0.1:8787}
hold=${1:-3}
port=${url##*:}

scratch=${ZUB_WORLD:?run inside world.sh}
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
mkdir -p "$scratch/out"

python3 "$here/../../../e2e/world/fakeservice.py" "$port" "$scratch/out" &
pids+=($!)
for _ in $(seq 50); do [ -e "$scratch/out/ready" ] && break; sleep 0.1; done

"$zub" >"$scratch/zub.log" 2>&1 &
pids+=($!)
for _ in $(seq 150); do xdotool search --name '^zub\.?$' >/dev/null 2>&1 && break; sleep 0.1; done
# The main screen loads, reads the key and registers it with the shell.
for _ in $(seq 100); do grep -q '"/api/modes"' "$scratch/out/exchanges.jsonl" 2>/dev/null && break; sleep 0.1; done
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
import json, os, subprocess, sys
out, start, stop = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
entries = [json.loads(l) for l in open(out + "/exchanges.jsonl")]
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
print("held %.2f s, recorded %.2f s (%d bytes)" % (stop - start, seconds, os.path.getsize(upload["file"])))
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
