#!/usr/bin/env bash
# Starts a built zub with what it needs, and stops what it started once zub has quit:
#   launch.sh BUILD-DIR
# - zubd on SQLite in the user's data folder, unless a service already answers on its port
#   (then that one is used, and left running);
# - a private Xvfb display when there is no display at all;
# - a private D-Bus session when there is none.
set -euo pipefail
build=${1:?usage: launch.sh BUILD-DIR}
zub="$build/shell/zub"
zubd="$build/server/zubd"
host=127.0.0.1
port=8787

data="${XDG_DATA_HOME:-$HOME/.local/share}/zub"
mkdir -p "$data"
scratch=$(mktemp -d)
started=()   # pids of the helpers this script started, in start order
zub_pid=

cleanup() {
  local status=$?
  local i
  if [ -n "$zub_pid" ]; then kill "$zub_pid" 2>/dev/null || true; wait "$zub_pid" 2>/dev/null || true; fi
  # Last started, first stopped: the D-Bus session, the display, zubd.
  for (( i=${#started[@]}-1; i>=0; i-- )); do kill "${started[i]}" 2>/dev/null || true; done
  for (( i=${#started[@]}-1; i>=0; i-- )); do wait "${started[i]}" 2>/dev/null || true; done
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

answers() { (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null; }

if answers; then
  echo "A service already listens on $host:$port; using it."
else
  "$zubd" --listen "$host:$port" --database "$data/zubd.sqlite3" >>"$data/zubd.log" 2>&1 &
  started+=($!)
  for _ in $(seq 300); do
    answers && break
    kill -0 "${started[-1]}" 2>/dev/null || { echo "zubd stopped during start-up; see $data/zubd.log" >&2; exit 1; }
    sleep 0.1
  done
  answers || { echo "zubd did not start listening; see $data/zubd.log" >&2; exit 1; }
  echo "zubd is listening on http://$host:$port (database $data/zubd.sqlite3, log $data/zubd.log)"
fi

# A display that takes connections: -displayfd names the display before a client can always
# reach it, and an X server started alongside (another session, another namespace) may win the
# same number and leave this one gone. Then a new server is tried.
start_virtual_display() {
  local attempt pid display
  for attempt in 1 2 3; do
    : >"$scratch/display"
    exec 4>"$scratch/display"
    Xvfb -displayfd 4 -screen 0 1920x1080x24 -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
    pid=$!
    exec 4>&-
    for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
    if [ -s "$scratch/display" ]; then
      display=":$(head -n1 "$scratch/display")"
      for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        if DISPLAY=$display xdpyinfo >/dev/null 2>&1; then
          started+=("$pid")
          export DISPLAY=$display
          return 0
        fi
        sleep 0.1
      done
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  echo "The virtual display did not start:" >&2
  cat "$scratch/xvfb.log" >&2
  return 1
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  start_virtual_display || exit 1
  echo "No display found: running zub on the virtual display $DISPLAY (Xvfb)."
fi

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  dbus-daemon --session --nofork --nopidfile --print-address=5 5>"$scratch/bus" &
  started+=($!)
  for _ in $(seq 100); do [ -s "$scratch/bus" ] && break; sleep 0.05; done
  [ -s "$scratch/bus" ] || { echo "The D-Bus session did not start." >&2; exit 1; }
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$scratch/bus")
fi

# In the background and waited for, so that a signal to this script reaches the trap at once.
"$zub" &
zub_pid=$!
set +e
wait "$zub_pid"
status=$?
set -e
zub_pid=
exit "$status"
