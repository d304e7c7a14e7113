#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Idempotent: packages already present are left as they are.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libboost-thread-dev liblzo2-dev libmediainfo-dev libmediainfo0v5 gettext
  libturbojpeg0-dev libjpeg62-turbo-dev libx264-dev libavcodec-dev libavutil-dev libswscale-dev libcpp-httplib-dev
  libx11-dev libxext-dev libxdamage-dev libxfixes-dev libxtst-dev libxrandr-dev libxi-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2
  libpng-dev libssl-dev libpulse-dev libsystemd-dev
  xvfb xauth x11-utils x11-xserver-utils xdg-utils openbox
  ffmpeg sox pulseaudio
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
