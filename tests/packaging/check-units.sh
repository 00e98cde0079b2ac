#!/usr/bin/env bash
# zubd's systemd units of an installed tree: `systemd-analyze verify` finds nothing to say
# about either (an unknown or misspelt setting is only a warning there, so any output fails),
# and the system unit's exposure stays low.
#   check-units.sh SYSTEMD-ANALYZE ROOT
set -euo pipefail
analyze=$1
root=$2
here=$(cd "$(dirname "$0")" && pwd)
system="$root/lib/systemd/system/zubd.service"
user="$root/lib/systemd/user/zubd.service"
for unit in "$system" "$user"; do [ -f "$unit" ] || { echo "check-units: $unit is missing" >&2; exit 1; }; done

# A user manager's paths need a runtime folder.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
"$here/quiet.sh" "$analyze" verify "$system"
XDG_RUNTIME_DIR=$runtime "$here/quiet.sh" "$analyze" --user verify "$user"

# Exposure is reported from 0.0 (everything locked down) to 10.0; the threshold is in tenths.
if ! report=$("$analyze" security --offline=true --threshold=20 "$system" 2>&1); then
  printf '%s\n' "$report"
  echo "check-units: the system unit's exposure is above 2.0" >&2
  exit 1
fi
grep -F "Overall exposure level" <<<"$report"
