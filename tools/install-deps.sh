#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run need.
# Idempotent: when every package is present it does nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config python3
  clang lld libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libcairo2-dev libpixman-1-dev libfreetype-dev
  zlib1g-dev libjpeg62-turbo-dev libtiff-dev
  libgl1-mesa-dev libglu1-mesa-dev libosmesa6-dev mesa-utils
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
  xvfb xauth x11-utils imagemagick xdotool fonts-dejavu-core xfonts-base hershey-fonts-data
  ghostscript
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
