#!/usr/bin/env bash
# Install the Debian packages the build and the tests need, only those missing.
set -euo pipefail
pkgs=(cmake ninja-build ccache g++ clang libclang-rt-14-dev pkg-config
      libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev liblz4-dev libzstd-dev libavcodec-dev libsdl2-dev libpng-dev
      python3 python3-crcmod python3-pil python3-png xvfb xauth
      libfreetype-dev fonts-dejavu-core sox espeak-ng socat ffmpeg imagemagick)
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" != 0 ]; then sudo=sudo; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
