#!/usr/bin/env bash
# Builds zub and zubd, starts zubd on SQLite in the user's data folder, then the app.
# With no display available, the app runs on a private Xvfb display (and says so).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUB_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

data="${XDG_DATA_HOME:-$HOME/.local/share}/zub"
mkdir -p "$data"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

listen=127.0.0.1:8787
if ! (exec 3<>/dev/tcp/127.0.0.1/8787) 2>/dev/null; then
  "$build/server/zubd" --listen "$listen" --database "$data/zubd.sqlite3" >>"$data/zubd.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/8787) 2>/dev/null && break; sleep 0.1; done
  echo "zubd is listening on http://$listen (database $data/zubd.sqlite3, log $data/zubd.log)"
else
  echo "A service already listens on $listen; using it."
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  display=:$(( 90 + RANDOM % 100 ))
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=$display
  sleep 1
  echo "No display found: running zub on the virtual display $DISPLAY (Xvfb)."
fi

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- "$build/shell/zub"
fi
"$build/shell/zub"
