#!/usr/bin/env bash
# Runs a test program against the PostgreSQL server that postgres_server.sh started, in a fresh
# database of its own, so that suites sharing the server do not see each other's rows.
#   with_postgres.sh STATE_FILE DATABASE PROGRAM [ARGS...]
set -euo pipefail

bin=/usr/lib/postgresql/15/bin
state=${1:?state file of postgres_server.sh}
database=${2:?database name}
shift 2
[ -f "$state" ] || { echo "no PostgreSQL server for the tests ($state is missing)" >&2; exit 1; }
# shellcheck source=/dev/null
. "$state"

"$bin/dropdb" --if-exists -h 127.0.0.1 -p "$port" -U zubd "$database"
"$bin/createdb" -h 127.0.0.1 -p "$port" -U zubd "$database"

export ZUBD_TEST_DATABASE="postgresql://zubd@127.0.0.1:$port/$database"
export ZUBD_TEST_PG_RESTART="$work/restart.sh"
"$@"
