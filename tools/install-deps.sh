#!/usr/bin/env bash
# Installs every Debian package the engine builds and tests against.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache mold pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libbox2d-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev libfreetype-dev
  lzma-dev xz-utils libsparsehash-dev libogg-dev libvorbis-dev libgc-dev
  libssl-dev openssl libcurl4-openssl-dev flex bison uuid-dev
  libglu1-mesa-dev libenet-dev libbullet-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev
  fonts-dejavu-core imagemagick
  libmpg123-dev libopenmpt-dev libmp3lame-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "install-deps: done"
