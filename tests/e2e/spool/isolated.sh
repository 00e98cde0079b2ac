#!/usr/bin/env bash
# Runs a command in a private network namespace (its own loopback) when the system allows
# one, so that the service port the binary was built for is never taken by another test run
# on the same machine; otherwise runs it as it is.
# X servers are found by their socket files in /tmp/.X11-unix, which a network namespace does
# not separate: an Xvfb in here would replace the socket file of a display outside with the
# same number (and remove it when it stops). So the namespace gets its own, empty, socket folder.
#   isolated.sh COMMAND [ARGS...]
set -euo pipefail
inside='ip link set lo up && mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && exec "$@"'
mkdir -p /tmp/.X11-unix 2>/dev/null || true
if unshare --net --mount true 2>/dev/null; then
  exec unshare --net --mount --propagation private bash -c "$inside" isolated "$@"
fi
if unshare --map-root-user --net --mount true 2>/dev/null; then
  exec unshare --map-root-user --net --mount --propagation private bash -c "$inside" isolated "$@"
fi
exec "$@"
