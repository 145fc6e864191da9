#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the editor need:
# Wine too, so that the tests with a real Wine prefix run instead of
# skipping, and the tools that make and check the packages.
# As root it runs apt-get; otherwise it prints the exact command and fails.
set -euo pipefail

KAOCG_PACKAGES=(
  cmake g++ ninja-build
  libgtest-dev libgmock-dev libbenchmark-dev
  libsquish-dev libpng-dev
  libzip-dev nlohmann-json3-dev
  libjpeg62-turbo-dev libwebp-dev libgif-dev libheif-dev
  qt6-base-dev qt6-translations-l10n
  fonts-ipafont-gothic fonts-noto-cjk
  libjpeg-turbo-progs imagemagick
  webp libheif-examples libimage-exiftool-perl
  xvfb xauth
  wine wine64
  dpkg-dev file zip unzip nsis lintian
)

missing=()
for p in "${KAOCG_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "missing packages; run as root:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi
