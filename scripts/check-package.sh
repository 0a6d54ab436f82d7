#!/usr/bin/env bash
# Makes the Debian package of a build and checks it: its dependencies name the libraries'
# packages, and installed into an empty root by dpkg it puts in place exactly the files that
# `cmake --install` puts under /usr, the desktop entry and the updater's list alike.
# Usage: check-package.sh BUILD
set -uo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "package: $*"
  failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  exit 1
}
deb=$(find "$work/out" -maxdepth 1 -name 'vorell_*.deb' | head -1)
[ -n "$deb" ] || { echo "package: cpack made no vorell_*.deb"; exit 1; }
echo "package: made $(basename "$deb"), $(($(stat -c %s "$deb") / 1024)) KiB"

depends=$(dpkg-deb --field "$deb" Depends)
echo "package: Depends: $depends"
# One package of each kind the program links, and of those it opens when first needed.
for package in libqt6core6 libqt6widgets6 libxcb1 libpulse0 libatspi2.0-0 libarchive13 libavcodec59 libavformat59 \
  libswscale6 libtesseract5; do
  [[ ", $depends" == *", $package "* || ", $depends," == *", $package,"* ]] || fail "Depends does not name $package"
done

# An empty root with a database of its own, as a fresh system's dpkg keeps it.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
force=--force-depends
[ "$(id -u)" -eq 0 ] || force="$force,not-root"
dpkg --root="$root" "$force" --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 || {
  cat "$work/dpkg.log"
  fail "dpkg cannot install the package into an empty root"
}
grep -qx /usr/bin/vorell "$root/var/lib/dpkg/info/vorell.list" 2>/dev/null ||
  fail "dpkg's list of the package's files does not hold /usr/bin/vorell"

DESTDIR=$work/direct cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  exit 1
}
listing() { (cd "$1" && find usr \( -type f -o -type l \) | sort); }
diff <(listing "$root") <(listing "$work/direct") >"$work/files.diff" || {
  cat "$work/files.diff"
  fail "the package installs other files than cmake --install (< package, > install)"
}
# The updater reads the list relative to the prefix: every name on it stands under /usr.
(cd "$root/usr" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort) >"$work/found"
sort "$root/usr/share/vorell/installed-files" >"$work/listed" 2>/dev/null
diff "$work/listed" "$work/found" >"$work/list.diff" || {
  head -20 "$work/list.diff"
  fail "the package's installed-files list is not what it installs under /usr (< listed, > installed)"
}
identifier=$(sed -n 's/^VORELL_BUNDLE_IDENTIFIER:STRING=//p' "$build/CMakeCache.txt")
for file in "share/applications/$identifier.desktop" "share/metainfo/$identifier.metainfo.xml" \
  share/vorell/installed-files; do
  cmp -s "$root/usr/$file" "$work/direct/usr/$file" || fail "the package's $file differs from the install's"
done
grep -qx "Exec=/usr/bin/vorell" "$root/usr/share/applications/$identifier.desktop" ||
  fail "the package's entry does not start /usr/bin/vorell"

[ $failures -eq 0 ] && echo "package: its dependencies are named and it installs what cmake --install does"
[ $failures -eq 0 ]
