#!/usr/bin/env bash
# Runs a test program against a throwaway PostgreSQL 15 server on loopback:
# initdb in a temporary folder, a free port, the socket in that folder, stopped at exit.
# initdb refuses to run as root, so as root the server runs as an unprivileged user.
set -euo pipefail

bin=/usr/lib/postgresql/15/bin
[ -x "$bin/initdb" ] || { echo "PostgreSQL 15 server binaries are missing ($bin)" >&2; exit 1; }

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

cleanup() {
  (cd "$work" && "${run_as[@]}" "$bin/pg_ctl" -D "$data" -m immediate stop >/dev/null 2>&1) || true
  rm -rf "$work"
}
trap cleanup EXIT

# The server user may not be able to enter the caller's folder, so its commands run from $work.
pushd "$work" >/dev/null
"${run_as[@]}" "$bin/initdb" -D "$data" -U zubd --auth=trust -E UTF8 --no-locale >"$work/initdb.log" 2>&1 \
  || { cat "$work/initdb.log" >&2; exit 1; }
"${run_as[@]}" "$bin/pg_ctl" -D "$data" -l "$work/server.log" -w \
  -o "-c listen_addresses=127.0.0.1 -p $port -k $work -c fsync=off -c max_connections=300" start >/dev/null \
  || { cat "$work/server.log" >&2; exit 1; }
popd >/dev/null

export ZUBD_TEST_DATABASE="postgresql://zubd@127.0.0.1:$port/postgres"
# Tests that ride out a database restart run this.
cat >"$work/restart.sh" <<RESTART
#!/usr/bin/env bash
cd "$work" && ${run_as[*]} "$bin/pg_ctl" -D "$data" -m fast -w restart \\
  -o "-c listen_addresses=127.0.0.1 -p $port -k $work -c fsync=off -c max_connections=300" >/dev/null
RESTART
chmod 755 "$work/restart.sh"
export ZUBD_TEST_PG_RESTART="$work/restart.sh"
"$@"
