#!/usr/bin/env bash
# The AppStream metainfo of an installed tree: valid on its own (no network), and valid
# together with the desktop entry and icons it names.
#   check-metainfo.sh APPSTREAMCLI ROOT
set -euo pipefail
appstreamcli=$1
root=$2
metainfo=("$root"/share/metainfo/*.metainfo.xml)
[ ${#metainfo[@]} -eq 1 ] && [ -f "${metainfo[0]}" ] || { echo "check-metainfo: expected one metainfo file, found: ${metainfo[*]}" >&2; exit 1; }
"$appstreamcli" validate --no-net --pedantic "${metainfo[0]}"
"$appstreamcli" validate-tree --no-net "$root"
