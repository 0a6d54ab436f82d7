#!/usr/bin/env bash
# Installs every Debian package Vorell needs to build, run and test.
# Idempotent: when everything is present it says nothing and touches nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache mold
  clang libclang-rt-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libxkbcommon-dev
  libxcb1-dev libxcb-randr0-dev libxcb-shm0-dev libxcb-xfixes0-dev libxcb-keysyms1-dev
  libxcb-ewmh-dev libxcb-icccm4-dev libxcb-composite0-dev libxcb-render0-dev libxcb-xtest0-dev libxcb-util-dev libxcb-xinput-dev libxcb-shape0-dev
  libxcursor-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libpulse-dev libtesseract-dev libleptonica-dev libatspi2.0-dev libssl-dev
  nlohmann-json3-dev libzip-dev libarchive-dev libicu-dev libspng-dev libdeflate-dev zlib1g-dev locales
  xvfb xauth openbox xcompmgr xdotool x11-utils x11-xserver-utils xclip trayer imagemagick scrot ffmpeg file
  desktop-file-utils appstream librsvg2-bin libglib2.0-bin unzip zip openssl
  pulseaudio pulseaudio-utils dbus dbus-x11 at-spi2-core
  tesseract-ocr tesseract-ocr-eng tesseract-ocr-chi-tra tesseract-ocr-chi-sim tesseract-ocr-jpn
  tesseract-ocr-kor tesseract-ocr-deu tesseract-ocr-fra tesseract-ocr-spa
  fonts-noto-cjk fonts-dejavu-core fonts-dejavu-extra
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing ${#missing[@]} packages: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
