#!/usr/bin/env bash
# Prints throughput, latency and memory figures for zubd on SQLite over loopback, and the
# speed and word error rate of the offline transcriber.
# Usage: bench_zubd.sh [path/to/zubd]   (needs wrk, python3, espeak-ng, ffmpeg)
set -euo pipefail

zubd=${1:-$(dirname "$0")/../../build-server/server/zubd}
duration=${BENCH_SECONDS:-10}
connections=${BENCH_CONNECTIONS:-16}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/zubd-bench-XXXXXX)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

"$zubd" --listen 127.0.0.1:0 --database "$work/bench.sqlite3" --login-attempts 1000000 >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do grep -q listening "$work/out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\) .*/\1/p' "$work/out")
base="http://127.0.0.1:$port"

token=$(python3 "$here/setup_user.py" "$base")

mem() { # RSS and PSS of zubd in MiB
  local rss pss
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
  awk -v r="$rss" -v p="$pss" 'BEGIN { printf "RSS %.1f MiB, PSS %.1f MiB", r / 1024, p / 1024 }'
}

peak_rss_during() { # runs "$@" while sampling zubd's RSS; prints the peak in MiB on fd 3
  local peak=0 r
  "$@" &
  local job=$!
  while kill -0 "$job" 2>/dev/null; do
    r=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
    [ "$r" -gt "$peak" ] && peak=$r
    sleep 0.2
  done
  wait "$job"
  awk -v p="$peak" 'BEGIN { printf "%.1f", p / 1024 }' >&3
}

run_wrk() { # label, extra wrk args...
  local label=$1; shift
  local out="$work/wrk.txt"
  local peak
  peak=$( { peak_rss_during wrk -t2 -c"$connections" -d"${duration}s" --latency "$@" >"$out"; } 3>&1 )
  local rps p99
  rps=$(awk '/Requests\/sec/ {print $2}' "$out")
  p99=$(awk '$1=="99%" {print $2}' "$out")
  local errors
  errors=$(awk '/Non-2xx/ {print $4}' "$out")
  printf "%-34s %10s req/s   p99 %8s   peak RSS %6s MiB%s\n" "$label" "$rps" "$p99" "$peak" \
    "${errors:+   non-2xx: $errors}"
}

echo "zubd benchmark — $(nproc) CPU(s), load average $(cut -d" " -f1-3 /proc/loadavg) at start, wrk $connections connections, ${duration}s per run"
echo "at rest (fresh start):            $(mem)"

python3 "$here/setup_user.py" "$base" --token "$token" --notes 100
run_wrk "GET /api/notes (100 notes)" -H "Authorization: Bearer $token" "$base/api/notes"
python3 "$here/setup_user.py" "$base" --token "$token" --notes 900
run_wrk "GET /api/notes (1,000 notes)" -H "Authorization: Bearer $token" "$base/api/notes"

cat >"$work/post.lua" <<LUA
wrk.method = "POST"
wrk.body = '{"title":"Untitled"}'
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer $token"
LUA
run_wrk "POST /api/notes" -s "$work/post.lua" "$base/api/notes"
echo "after the load:                   $(mem)"

echo
echo "offline transcription (pocketsphinx, espeak-ng voice en-us, WebM/Opus upload)"
python3 "$here/transcription_bench.py" "$base" "$token" "$work" "$pid"
echo "after transcription:              $(mem)"
