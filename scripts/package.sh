#!/usr/bin/env bash
# Builds the Debian package of zub and zubd from a release tree of its own (build/package),
# then checks it with lintian: any error fails the script, warnings are shown.
#   bash scripts/package.sh            # prints the path of the .deb at the end
# Install it with: apt-get install ./build/package/zub_<version>_<arch>.deb (as root)
# ZUB_PACKAGE_JOBS sets the build's parallel jobs (default 2; it runs at nice 10, as a
# machine shared with other builds wants).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build/package
jobs=${ZUB_PACKAGE_JOBS:-2}
# Debian's hardening flags (stack protector, fortified functions, read-only relocations
# resolved at start), as Debian packages are built; without -g: the binaries are stripped.
export DEB_BUILD_MAINT_OPTIONS=hardening=+bindnow
flags="$(dpkg-buildflags --get CXXFLAGS | sed 's/\(^\| \)-g\( \|$\)/ /') $(dpkg-buildflags --get CPPFLAGS)"
nice -n 10 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUB_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
nice -n 10 cmake --build "$build" -j"$jobs"

rm -f "$build"/zub_*.deb
(cd "$build" && nice -n 10 cpack -G DEB >/dev/null)
deb=$(ls "$build"/zub_*.deb)

# Errors fail the package; warnings and the rest are shown for whoever builds it.
report=$(lintian --tag-display-limit 0 --display-info "$deb" 2>&1 || true)
[ -z "$report" ] || printf '%s\n' "$report"
if grep -q '^E: ' <<<"$report"; then
  echo "package.sh: lintian found errors in $deb" >&2
  exit 1
fi
echo "package.sh: $deb ($(dpkg-deb -f "$deb" Installed-Size) KiB installed), lintian: $(grep -c '^W: ' <<<"$report" || true) warnings"
