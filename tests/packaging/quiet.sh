#!/usr/bin/env bash
# Runs a checker and fails when it fails or says anything at all: validators report
# warnings and hints with a success status, and those are findings too.
#   quiet.sh CHECKER ARGS...
set -uo pipefail
out=$("$@" 2>&1)
status=$?
if [ $status -ne 0 ] || [ -n "$out" ]; then
  printf '%s\n' "$out"
  echo "quiet.sh: $1 exited $status and said the above" >&2
  exit 1
fi
