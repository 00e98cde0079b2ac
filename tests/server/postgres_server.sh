#!/usr/bin/env bash
# One throwaway PostgreSQL 15 server on loopback for a whole test run, shared by every suite
# that runs on PostgreSQL (each in a database of its own, see with_postgres.sh):
#   postgres_server.sh start STATE_FILE   initdb in a temporary folder, start on a free port,
#                                         write where it is to STATE_FILE
#   postgres_server.sh stop STATE_FILE    stop it and remove its folder
# initdb refuses to run as root, so as root the server runs as an unprivileged user.
set -euo pipefail

bin=/usr/lib/postgresql/15/bin
action=${1:?start or stop}
state=$(realpath -m "${2:?state file}")

case "$action" in
start)
  [ -x "$bin/initdb" ] || { echo "PostgreSQL 15 server binaries are missing ($bin)" >&2; exit 1; }
  # A server left over from an interrupted run goes first.
  [ -f "$state" ] && "$0" stop "$state"

  work=$(mktemp -d /tmp/zubd-pg-XXXXXX)
  data=$work/data
  run_as=()
  if [ "$(id -u)" -eq 0 ]; then
    user=zubd-pgtest
    if ! id "$user" >/dev/null 2>&1; then
      useradd --system --no-create-home --shell /usr/sbin/nologin "$user" 2>/dev/null \
        || user=nobody
    fi
    chown "$user" "$work"
    chmod 700 "$work"
    run_as=(runuser -u "$user" --)
  fi
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
  options="-c listen_addresses=127.0.0.1 -p $port -k $work -c fsync=off -c max_connections=300"

  # The server user may not be able to enter the caller's folder, so its commands run from $work.
  cd "$work"
  if ! "${run_as[@]}" "$bin/initdb" -D "$data" -U zubd --auth=trust -E UTF8 --no-locale >"$work/initdb.log" 2>&1; then
    cat "$work/initdb.log" >&2
    rm -rf "$work"
    exit 1
  fi
  if ! "${run_as[@]}" "$bin/pg_ctl" -D "$data" -l "$work/server.log" -w -o "$options" start >/dev/null; then
    cat "$work/server.log" >&2
    rm -rf "$work"
    exit 1
  fi
  # Tests that ride out a database restart run this.
  cat >"$work/restart.sh" <<RESTART
#!/usr/bin/env bash
cd "$work" && ${run_as[*]} "$bin/pg_ctl" -D "$data" -m fast -w restart -o "$options" >/dev/null
RESTART
  chmod 755 "$work/restart.sh"
  printf 'work=%s\nport=%s\nrun_as="%s"\n' "$work" "$port" "${run_as[*]}" >"$state"
  echo "PostgreSQL on 127.0.0.1:$port ($work)"
  ;;
stop)
  [ -f "$state" ] || exit 0
  # shellcheck source=/dev/null
  . "$state"
  read -r -a run_as <<<"$run_as"
  (cd "$work" && "${run_as[@]}" "$bin/pg_ctl" -D "$work/data" -m immediate stop >/dev/null 2>&1) || true
  rm -rf "$work" "$state"
  ;;
*)
  echo "usage: $0 start|stop STATE_FILE" >&2
  exit 2
  ;;
esac
