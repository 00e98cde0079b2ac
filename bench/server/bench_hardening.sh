#!/usr/bin/env bash
# Prints the figures for zubd under load and under attack, on SQLite over loopback:
#   1. GET /api/notes latency (100 notes) while 4 transcriptions run all the time;
#   2. POST /api/ask latency with 10,000 notes (full-text retrieval);
#   3. zubd's peak resident memory while the abuse table is replayed;
#   4. the well-behaved client's latencies under each row of the attack table, when the
#      bench_attack_table program is built beside this zubd (a tree with tests and benchmarks).
# Usage: bench_hardening.sh [path/to/zubd]   (needs wrk, python3, espeak-ng, ffmpeg)
set -euo pipefail

zubd=${1:-$(dirname "$0")/../../build/dev/server/zubd}
duration=${BENCH_SECONDS:-10}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/zubd-hardening-XXXXXX)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

"$zubd" --listen 127.0.0.1:0 --database "$work/bench.sqlite3" --login-attempts 1000000 --access-log off \
  >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do grep -q listening "$work/out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\) .*/\1/p' "$work/out")
base="http://127.0.0.1:$port"
token=$(python3 "$here/setup_user.py" "$base")

percentile() { # wrk output file, percentile label (50%, 99%)
  awk -v p="$2" '$1==p {print $2}' "$1"
}

echo "zubd under load and attack — $(nproc) CPU(s), load average $(cut -d" " -f1-3 /proc/loadavg) at start, ${duration}s per wrk run"

# 1. Listing notes while the processing queue is busy.
python3 "$here/setup_user.py" "$base" --token "$token" --notes 100
uploaders=$(for _ in 1 2 3 4; do python3 "$here/setup_user.py" "$base"; done | paste -sd, -)
python3 "$here/hardening_load.py" transcriptions "$base" "$uploaders" "$work" "$((duration + 4))" >"$work/transcriptions.txt" &
load=$!
sleep 2
wrk -t2 -c8 -d"${duration}s" --latency -H "Authorization: Bearer $token" "$base/api/notes" >"$work/notes.txt"
wait "$load"
printf "%-52s p50 %8s   p99 %8s   (%s)\n" "GET /api/notes, 100 notes, 4 transcriptions running" \
  "$(percentile "$work/notes.txt" 50%)" "$(percentile "$work/notes.txt" 99%)" "$(cat "$work/transcriptions.txt")"

# 2. Questions over 10,000 notes.
python3 "$here/hardening_load.py" notes "$base" "$token" "$work" 10000
cat >"$work/ask.lua" <<LUA
wrk.method = "POST"
wrk.body = '{"question":"what did we decide about the printer and the stickers","history":[]}'
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer $token"
LUA
wrk -t2 -c4 -d"${duration}s" --latency -s "$work/ask.lua" "$base/api/ask" >"$work/ask.txt"
printf "%-52s p50 %8s   p99 %8s   %s req/s\n" "POST /api/ask, 10,000 notes" \
  "$(percentile "$work/ask.txt" 50%)" "$(percentile "$work/ask.txt" 99%)" "$(awk '/Requests\/sec/ {print $2}' "$work/ask.txt")"

# 3. Memory while the abuse table is replayed.
python3 "$here/hardening_load.py" abuse "$base" "$token" "$work" "$pid"

# 4. The attack table, each row against a zubd of its own.
table=$(dirname "$zubd")/../bench/server/bench_attack_table
if [ -x "$table" ]; then
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; pid=""
  echo "The well-behaved client under the attack table (${duration}s per row):"
  ZUBD_BINARY="$zubd" BENCH_SECONDS="$duration" "$table"
fi
