#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing zub needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang clang-tools libclang-rt-14-dev lld git
  # Qt 6 and its QML modules
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-multimedia-dev qt6-svg-dev libqt6opengl6-dev qt6-qpa-plugins
  qml6-module-qtqml qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qtquick-shapes qml6-module-qt5compat-graphicaleffects qml6-module-qttest
  qml6-module-qtmultimedia qt6-wayland
  # emoji shown in the interface (mode icons, the empty state)
  fonts-noto-color-emoji
  # client libraries
  qtkeychain-qt6-dev libcmark-dev libkissfft-dev
  libavcodec-dev libavformat-dev libavutil-dev libswresample-dev libopus-dev
  libxcb1-dev libxcb-keysyms1-dev libxcb-xkb-dev libxkbcommon-dev libxkbcommon-x11-dev
  # service libraries
  libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libsodium-dev
  libpocketsphinx-dev pocketsphinx-en-us libssl-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-apps dbus dbus-x11
  pulseaudio pulseaudio-utils espeak-ng sox ffmpeg wrk
  # a private network namespace for the Settings end-to-end run (unshare, ip)
  util-linux iproute2
  postgresql postgresql-client gnome-keyring libsecret-tools
  python3 python3-dbus python3-gi
  # the accessibility tree read by the screen-reader tests
  at-spi2-core python3-pyatspi
  # icon generation
  librsvg2-bin icnsutils icoutils
  # the Debian package (scripts/package.sh) and the checks of its desktop entry, metainfo and units
  dpkg-dev lintian desktop-file-utils appstream systemd
  # GNOME's custom keyboard shortcuts (GSettings through GIO) and their schema for the tests
  libglib2.0-dev libglib2.0-bin gnome-settings-daemon-common gcr
  # the real KDE portal stack for the global-shortcut tests, on X11 and under KWin's Wayland
  libkf5globalaccel-bin xdg-desktop-portal xdg-desktop-portal-kde kwin-wayland libkf5service-bin
  qtwayland5 plasma-wayland-protocols libwayland-dev libwayland-bin
)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
