#!/usr/bin/env bash
# The package as a user gets it: scripts/package.sh builds the .deb (lintian must find no
# error), apt installs it, and zub started from its desktop entry's Exec line on a display of
# its own reaches the sign-in screen with the zubd it brought up answering; then the first-
# frame times of the installed zub and of the release tree's own zub, side by side. The
# package is purged afterwards, with whatever apt installed for it, so the machine is as it
# was. Builds a release tree, so it is not part of the test command:
#   bash tests/packaging/install-test.sh [ZUB.DEB]     # as root or with sudo
# Given a .deb, it installs that one instead of building.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo"

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
if [ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null; then
  echo "install-test: installing a package needs root or sudo without a password" >&2
  exit 1
fi
if dpkg-query -W -f='${Status}' zub 2>/dev/null | grep -q "install ok installed"; then
  echo "install-test: a zub package is installed already; remove it first (apt-get purge zub)" >&2
  exit 1
fi

if [ $# -ge 1 ]; then
  deb=$(realpath "$1")
else
  bash scripts/package.sh
  deb=$(realpath build/package/zub_*.deb)
fi
build_tree_zub="$repo/build/package/shell/zub"
service_url=$(sed -n 's/^ZUB_SERVICE_URL:STRING=//p' build/package/CMakeCache.txt)

before=$(mktemp)
after=$(mktemp)
dpkg-query -W -f='${Package}\n' | sort >"$before"
cleanup() {
  local status=$?
  as_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq zub >/dev/null || status=1
  # Whatever apt brought in for the package goes with it.
  dpkg-query -W -f='${Package}\n' | sort >"$after"
  mapfile -t added < <(comm -13 "$before" "$after")
  if [ ${#added[@]} -gt 0 ]; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${added[@]}" >/dev/null || status=1
  fi
  dpkg-query -W -f='${Package}\n' | sort >"$after"
  if ! cmp -s "$before" "$after"; then
    echo "install-test: the installed packages differ from before:" >&2
    diff "$before" "$after" >&2 || true
    status=1
  fi
  rm -f "$before" "$after"
  exit $status
}
trap cleanup EXIT

echo "install-test: apt-get install $deb"
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
echo "install-test: the package installed $(dpkg-query -W -f='${Installed-Size}' zub) KiB (Installed-Size);" \
     "its files take $(dpkg -L zub | while read -r f; do [ -f "$f" ] && [ ! -L "$f" ] && echo "$f"; done | xargs du -ck | tail -1 | cut -f1) KiB"
comm -13 "$before" <(dpkg-query -W -f='${Package}\n' | sort) | sed 's/^/install-test: installed: /'

ZUB_SERVICE_URL=$service_url ZUB_BUILD_TREE_ZUB=$build_tree_zub PYTHONDONTWRITEBYTECODE=1 \
  tests/e2e/world/world.sh --desktop -- /usr/bin/python3 tests/packaging/test_package_installed.py
