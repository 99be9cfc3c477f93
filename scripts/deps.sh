#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
      libcrypto++-dev libssl-dev openssl imagemagick sox zip unzip lame id3v2 gzip zstd xz-utils
      python3 python3-mutagen pngcheck gifsicle mpg123 eyed3 libimage-exiftool-perl
      qt6-base-dev xvfb xauth
      desktop-file-utils libxml2-utils shared-mime-info xdotool openbox x11-utils)
missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi
