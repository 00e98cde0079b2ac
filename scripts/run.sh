#!/usr/bin/env bash
# Builds zub and zubd, then runs the app with what it needs (scripts/launch.sh): zubd on
# SQLite in the user's data folder, and a private Xvfb display when there is no display.
# Everything started here stops when the app quits.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUB_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

exec bash scripts/launch.sh "$build"
