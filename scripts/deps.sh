#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Reelbook need.
# Does nothing when every package is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-ibase qt6-qpa-plugins libxcb1-dev
  firebird3.0-server-core libfbclient2 firebird-dev
  libsodium-dev libicu-dev zlib1g-dev libzip-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core qt6-translations-l10n
  xvfb xdotool x11-utils
  clang libclang-rt-14-dev clang-format
  openssl libssl-dev python3
  libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev
  postgresql-15
  qt6-svg-dev qt6-charts-dev libqt6opengl6-dev appstream desktop-file-utils file lintian
  qt6-image-formats-plugins
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
