#!/usr/bin/env bash
# End to end: a new user goes through onboarding in the real zub binary against the real zubd.
# Run inside world.sh --desktop --microphone SENTENCE (a private X server, D-Bus session, home,
# network, and a default microphone hearing the sentence); the environment names the binaries
# (ZUB_BINARY, ZUBD_BINARY) and the service URL the binary was built with (ZUB_SERVICE_URL).
#
# The fake service takes that URL's port and passes every request to zubd (on a free port,
# with a fresh database), keeping the exchanges.
#
# A fresh account signs in through the sign-in screen, then xdotool walks the seven steps:
# picks F8, holds it 1 s, enables the microphone, double-taps and reads, records a free test,
# turns "Decisions" off and "Ideas" on, and starts zubbing. zubd must then hold the
# onboarding date, the key and exactly the chosen modes, and no note. A second start goes
# straight to the main screen: holding F8 while the window is unmapped (so only the
# system-wide shortcut can see it) records a note.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zub=${ZUB_BINARY:?zub binary}
zubd=${ZUBD_BINARY:?zubd binary}
url=${ZUB_SERVICE_URL:?service URL, e.g. http://127.0.0.1:8787}
port=${url##*:}
email="new-$$@example.com"
password="correct horse battery"

scratch=${ZUB_WORLD:?run inside world.sh}
pids=()
zub_pid=""
cleanup() {
  for pid in $zub_pid "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in $zub_pid "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
say() { echo "[$(date +%T)] $*"; }
fail() {
  echo "FAIL: $*" >&2
  echo "--- zub log" >&2; cat "$scratch"/zub*.log >&2 || true
  echo "--- exchanges" >&2; cut -c1-300 "$scratch/out/exchanges.jsonl" >&2 || true
  exit 1
}

mkdir -p "$scratch/out"
"${ZUB_SYSTEM_PYTHON3:-python3}" "$here/../world/fakeservice.py" "$port" "$scratch/out" --zubd "$zubd" &
relay_pid=$!
pids+=($relay_pid)
for _ in $(seq 900); do [ -e "$scratch/out/ready" ] || ! kill -0 "$relay_pid" 2>/dev/null && break; sleep 0.2; done
[ -e "$scratch/out/ready" ] || fail "the fake service did not start: $(cat "$scratch/out/zubd.log" 2>/dev/null)"
touch "$scratch/out/exchanges.jsonl"

api() { # METHOD PATH [JSON] -> reply body, with the account's token once it exists
  python3 - "$url" "$@" <<'PY'
import json, sys, urllib.request, os
base, method, path = sys.argv[1], sys.argv[2], sys.argv[3]
body = sys.argv[4].encode() if len(sys.argv) > 4 else None
request = urllib.request.Request(base + path, data=body, method=method)
request.add_header("Content-Type", "application/json")
token = os.environ.get("ZUB_E2E_TOKEN")
if token:
    request.add_header("Authorization", "Bearer " + token)
try:
    print(urllib.request.urlopen(request, timeout=10).read().decode())
except urllib.error.HTTPError as error:
    print(error.read().decode())
PY
}
for _ in $(seq 50); do api GET /api/me >/dev/null 2>&1 && break; sleep 0.1; done
kill -0 "$relay_pid" 2>/dev/null || fail "the fake service did not start"
say "zubd behind the fake service on port $port"
api POST /api/auth/signup "{\"name\":\"New User\",\"email\":\"$email\",\"password\":\"$password\"}" >/dev/null
ZUB_E2E_TOKEN=$(api POST /api/auth/token "{\"email\":\"$email\",\"password\":\"$password\"}" |
                python3 -c 'import json,sys; print(json.load(sys.stdin)["token"])')
export ZUB_E2E_TOKEN
: >"$scratch/out/exchanges.jsonl"   # from here on, only what the client does (and the checks)

# count METHOD PATH [STATUS]: exchanges seen so far (fakeservice.py writes one JSON object a line).
count() {
  grep -c "^{\"method\": \"$1\", \"path\": \"$2\", \"status\": ${3:-[0-9]*}," "$scratch/out/exchanges.jsonl" || true
}
# wait_for N METHOD PATH [STATUS]: until at least N such exchanges happened (60 s at most).
wait_for() {
  local want=$1; shift
  for _ in $(seq 600); do [ "$(count "$@")" -ge "$want" ] && return 0; sleep 0.1; done
  fail "waited for $want × $*"
}

start_zub() {
  "$zub" >"$scratch/zub-$1.log" 2>&1 &
  zub_pid=$!
  for _ in $(seq 150); do xdotool search --name '^zub\.?$' >/dev/null 2>&1 && break; sleep 0.1; done
  window=$(xdotool search --name '^zub\.?$' | head -n1)
  [ -n "$window" ] || fail "no zub window"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}

# --- First start: sign in, then onboarding.
start_zub first
say "first start"
wait_for 1 GET /api/me 401
sleep 1.5
xdotool type --delay 20 "$email"
xdotool key Tab
xdotool type --delay 20 "$password"
xdotool key Return
wait_for 1 GET /api/me 200
wait_for 1 GET /api/modes 200                        # the main screen under the layer has loaded
say "signed in"
sleep 1.5

xdotool key Return                                   # 0: "Set up"
sleep 1
xdotool key Escape a 1 Tab                           # 1: none of these picks a key
sleep 0.3
[ "$(count PATCH /api/me)" -eq 0 ] || fail "a rejected key was picked"
xdotool key F8                                       # 1: picks F8
wait_for 1 PATCH /api/me 200
say "key picked"
sleep 0.5
xdotool key Return                                   # 1: "Next"
sleep 1
xdotool keydown F8; sleep 0.4; xdotool keyup F8      # 2: too short, the ring empties
sleep 0.5
xdotool key Return                                   # no "Next" yet: nothing happens
sleep 0.5
xdotool keydown F8; sleep 1.4; xdotool keyup F8      # 2: held past one second
sleep 0.5
xdotool key Return                                   # 2: "Next"
sleep 1
xdotool key Return                                   # 3: "Enable microphone"
sleep 1.5

xdotool key --delay 80 F8 F8                         # 4: double-tap starts
sleep 6
xdotool key F8                                       # 4: one tap stops
wait_for 1 POST /api/transcribe
say "read-aloud test transcribed"
python3 - "$scratch/out/exchanges.jsonl" <<'PY' || fail "the read-aloud test was not transcribed"
import json, sys
upload = [json.loads(l) for l in open(sys.argv[1]) if '"/api/transcribe"' in l][0]
print("read-aloud upload: %d bytes, transcript %r" % (upload["bytes"], (upload["reply"] or {}).get("transcript")))
assert upload["status"] == 200 and (upload["reply"] or {}).get("transcript"), upload
PY
sleep 1
xdotool key Return                                   # 4: "Next"
sleep 1

xdotool key --delay 80 F8 F8                         # 5: double-tap starts
sleep 6
xdotool key F8                                       # 5: stops, with cleaning
wait_for 2 POST /api/transcribe
wait_for 1 POST /api/process
say "free test cleaned"
sleep 1
xdotool key Return                                   # 5: "Next"
sleep 1

# 6: focus starts on "Start zubbing"; Tab runs through the five rows, "Create your own", and
# back to "Start zubbing".
xdotool key Tab space                                # "Decisions" off
xdotool key Tab Tab space                            # "Ideas" on
xdotool key Tab Tab Tab Tab                          # to "Start zubbing"
xdotool key Return
wait_for 2 POST /api/modes
say "modes created"

me=$(api GET /api/me)
modes=$(api GET /api/modes)
notes=$(api GET /api/notes)
python3 - "$me" "$modes" "$notes" "$scratch/out/exchanges.jsonl" <<'PY' || fail "the account is not as onboarding left it"
import json, sys
me, modes, notes = (json.loads(a)["data"] for a in sys.argv[1:4])
print("profile:", {k: me.get(k) for k in ("onboardedAt", "hotkey")})
print("modes:", [m["name"] for m in modes])
assert me.get("onboardedAt"), me
assert me.get("hotkey") == "F8", me
assert sorted(m["name"] for m in modes) == ["Action items", "Ideas"], modes
assert notes == [], notes
log = [json.loads(l) for l in open(sys.argv[4])]
assert not any(e["method"] == "POST" and e["path"] == "/api/notes" for e in log), "a test recording made a note"
processed = [e for e in log if e["path"] == "/api/process"]
assert processed and processed[0]["request"]["mode"] == "clean", processed
PY

# --- Second start: straight to the main screen, F8 registered system-wide.
kill "$zub_pid"; wait "$zub_pid" 2>/dev/null || true; zub_pid=""
checks=$(count GET /api/me 200)
loads=$(count GET /api/modes 200)
start_zub second
say "second start"
wait_for $((checks + 1)) GET /api/me 200
wait_for $((loads + 1)) GET /api/modes 200           # lists loaded; the key registers next
sleep 2
xdotool windowunmap --sync "$window"
xdotool keydown F8; sleep 2.5; xdotool keyup F8
wait_for 1 POST /api/notes
wait_for 3 POST /api/transcribe
echo "PASS"
