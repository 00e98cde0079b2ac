#!/usr/bin/env bash
# Runs a command in a private network namespace (its own loopback) when the system allows
# one, so that the service port the binary was built for is never taken by another test run
# on the same machine; otherwise runs it as it is.
#   isolated.sh COMMAND [ARGS...]
set -euo pipefail
if unshare -n true 2>/dev/null; then
  exec unshare -n bash -c 'ip link set lo up && exec "$@"' isolated "$@"
fi
exec "$@"
