#!/usr/bin/env bash
# Gathers the notices that must go with the program: for every library the program links
# (its NEEDED entries), for FFmpeg and Tesseract (opened when first needed), x264 (inside FFmpeg) and
# nlohmann-json (compiled in), the Debian package's copyright file, one "<Library>.txt" per
# source package.
# Usage: gather-licenses.sh PROGRAM FOLDER
set -euo pipefail
program=$1
folder=$2
mkdir -p "$folder"
staging=$(mktemp -d "$folder.XXXXXX")
trap 'rm -rf "$staging"' EXIT

# The file a library's soname resolves to, as the loader finds it.
declare -A resolved=()
while read -r name _ path _; do
  [ -n "${path:-}" ] && [ "${path:0:1}" = / ] && resolved[$name]=$path
done < <(ldd "$program")

files=()
for soname in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  [ -n "${resolved[$soname]:-}" ] && files+=("${resolved[$soname]}")
done
# FFmpeg's and Tesseract's libraries are opened when a video, a recording or a reading first
# needs them, so they are no NEEDED entries; x264 comes in through FFmpeg's codec library and is
# why the program as built is GPL.
for extra in /usr/lib/*/lib{avcodec,avformat,avutil,swscale,swresample,tesseract,lept,curl-nss}.so.[0-9]* \
  /usr/lib/*/libx264.so.* /usr/include/nlohmann/json.hpp; do
  [ -e "$extra" ] && files+=("$extra")
done

# Merged /usr: dpkg knows a file under one of its two names, so both are asked, in one call.
candidates=()
for file in "${files[@]}"; do
  candidates+=("$file" "$(readlink -f "$file")")
  case "$file" in
    /usr/*) candidates+=("${file#/usr}") ;;
    *) candidates+=("/usr$file") ;;
  esac
done
mapfile -t packages < <(dpkg -S "${candidates[@]}" 2>/dev/null | sed -n 's/^\([^:,]*\)[:,].*/\1/p' | sort -u)

nice_name() {
  case "$1" in
    qt6-base) echo Qt ;;
    ffmpeg) echo FFmpeg ;;
    x264) echo x264 ;;
    libxcb) echo XCB ;;
    xcb-util*) echo "XCB utilities" ;;
    libxcursor) echo Xcursor ;;
    pulseaudio) echo PulseAudio ;;
    tesseract) echo Tesseract ;;
    leptonlib) echo Leptonica ;;
    at-spi2-core) echo AT-SPI ;;
    icu) echo ICU ;;
    openssl) echo OpenSSL ;;
    zlib) echo zlib ;;
    libzip) echo libzip ;;
    libspng) echo spng ;;
    glib2.0) echo GLib ;;
    glibc) echo "GNU C Library" ;;
    gcc-*) echo "GCC runtime libraries" ;;
    nlohmann-json3) echo nlohmann-json ;;
    *) echo "$1" ;;
  esac
}

for package in "${packages[@]}"; do
  source=$(dpkg-query -W -f='${source:Package}' "$package" 2>/dev/null || echo "$package")
  copyright=/usr/share/doc/$package/copyright
  [ -f "$copyright" ] || continue
  target="$staging/$(nice_name "$source").txt"
  # One notice per source package: its libraries share the copyright file.
  [ -e "$target" ] || cp "$copyright" "$target"
done

# The full texts of the common licences the copyright files name by path only.
for licence in $(grep -oh '/usr/share/common-licenses/[A-Za-z0-9.+_-]*[A-Za-z0-9+_-]' "$staging"/*.txt | sort -u); do
  [ -f "$licence" ] && cp "$licence" "$staging/License $(basename "$licence").txt"
done

rm -f "$folder"/*.txt
cp "$staging"/*.txt "$folder"/
