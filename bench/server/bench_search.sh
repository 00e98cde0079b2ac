#!/usr/bin/env bash
# Full-text search over 10,000 notes of about 300 words on zubd with SQLite over loopback:
# p50 and p99 of GET /api/notes/search beside GET /api/notes, measured in one run.
# Usage: bench_search.sh [path/to/zubd] [notes]   (needs python3)
set -euo pipefail

zubd=${1:-$(dirname "$0")/../../build-server/server/zubd}
notes=${2:-10000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/zubd-search-bench-XXXXXX)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

"$zubd" --listen 127.0.0.1:0 --database "$work/bench.sqlite3" --access-log off >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do grep -q listening "$work/out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\) .*/\1/p' "$work/out")
[ -n "$port" ] || { cat "$work/err" >&2; exit 1; }

echo "zubd search benchmark — $(nproc) CPU(s), load average $(cut -d" " -f1-3 /proc/loadavg) at start, $zubd"
python3 "$here/search_bench.py" "http://127.0.0.1:$port" --notes "$notes"
