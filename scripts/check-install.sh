#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks it as the desktop will read it: the
# desktop entry and the AppStream file pass their validators, the icon is there at every size
# at that size, and, on an X display with a tray, the program the entry's Exec names starts
# from the entry, shows its windows under the entry's StartupWMClass and puts its icon in the tray.
# Usage: check-install.sh BUILD
set -uo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "install: $*"
  failures=$((failures + 1))
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  exit 1
}
identifier=$(sed -n 's/^VORELL_BUNDLE_IDENTIFIER:STRING=//p' "$build/CMakeCache.txt")
entry=$prefix/share/applications/$identifier.desktop
metainfo=$prefix/share/metainfo/$identifier.metainfo.xml

for file in "$prefix/bin/vorell" "$entry" "$metainfo" "$prefix/share/vorell/installed-files"; do
  [ -f "$file" ] || fail "missing ${file#"$prefix"/}"
done
# desktop-file-validate prints hints it does not fail on; they are reported too.
complaints=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate refuses the entry"
[ -z "$complaints" ] || fail "desktop-file-validate: $complaints"
appstreamcli validate --no-net --explain "$metainfo" >"$work/appstream.log" 2>&1 || {
  cat "$work/appstream.log"
  fail "appstreamcli refuses the AppStream file"
}

# The value of an entry's key, as the [Desktop Entry] group holds it.
key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Exec)" = "$prefix/bin/vorell" ] || fail "Exec is \"$(key Exec)\", not the installed program"
[ "$(key Icon)" = "$identifier" ] || fail "Icon is \"$(key Icon)\", not $identifier"
for locale in zh_TW zh_CN ja ko de fr es; do
  for name in Name GenericName Comment Keywords; do
    grep -q "^$name\[$locale\]=." "$entry" || fail "no $name[$locale]"
  done
done

# A PNG's width and height are the IHDR's first two big-endian words, from byte 16.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }'; }
for size in 16 22 24 32 48 64 128 256 512; do
  icon=$prefix/share/icons/hicolor/${size}x$size/apps/$identifier.png
  if [ ! -f "$icon" ]; then
    fail "no ${size}x$size icon"
  elif [ "$(png_size "$icon")" != "${size}x$size" ]; then
    fail "the ${size}x$size icon is $(png_size "$icon")"
  fi
done

scalable=$prefix/share/icons/hicolor/scalable/apps/$identifier.svg
if [ ! -f "$scalable" ]; then
  fail "no scalable icon"
elif command -v rsvg-convert >/dev/null && ! rsvg-convert -w 48 -h 48 -o "$work/scalable.png" "$scalable"; then
  fail "the scalable icon cannot be drawn"
fi

# The updater's list names every installed file, and every file it names is installed.
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/found"
sort "$prefix/share/vorell/installed-files" >"$work/listed"
diff "$work/listed" "$work/found" >"$work/list.diff" || {
  cat "$work/list.diff"
  fail "the installed-files list differs from what was installed"
}

# Started from the entry as a launcher starts it, with folders of its own.
if [ -n "${DISPLAY:-}" ] && xdotool search --class trayer >/dev/null 2>&1 && command -v gio >/dev/null; then
  home=$work/home
  mkdir -p "$home/config/vorell" "$home/runtime"
  chmod 700 "$home/runtime"
  # It has seen its welcome, which would otherwise open first.
  echo '{"welcomeReached": -1}' >"$home/config/vorell/$identifier.json"
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state XDG_DATA_HOME=$home/data \
    XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/runtime QT_QPA_PLATFORM= \
    gio launch "$entry" || fail "gio cannot launch the entry"
  trays=" $(xdotool search --class trayer | tr '\n' ' ') "
  root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  root=$((root))
  # Whether the window sits inside one of the tray's windows, as an embedded icon does.
  in_tray() {
    local window=$1
    while [ -n "$window" ] && [ "$window" != "$root" ]; do
      [[ "$trays" == *" $window "* ]] && return 0
      window=$(xwininfo -tree -id "$window" 2>/dev/null | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
      [ -n "$window" ] && window=$((window))
    done
    return 1
  }
  class=$(key StartupWMClass)
  embedded=""
  # The program starts in the background; its icon in the tray is the sign that it is up.
  for _ in $(seq 600); do
    program_pid=$(pgrep -n -f "^$prefix/bin/vorell\$" || true)
    if [ -n "$program_pid" ]; then
      for window in $(xdotool search --all --pid "$program_pid" --class "^$class\$" 2>/dev/null); do
        in_tray "$window" && embedded=$window && break
      done
    fi
    [ -n "$embedded" ] && break
    sleep 0.1
  done
  [ -n "$program_pid" ] || fail "the program the entry starts is not running"
  [ -n "$embedded" ] || fail "no window of class $(key StartupWMClass) sits in the tray"
  if [ -n "$program_pid" ]; then
    kill -TERM "$program_pid"
    for _ in $(seq 300); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$program_pid" 2>/dev/null && fail "the program did not quit on SIGTERM"
    program_pid=""
  fi
else
  echo "install: no X display with a tray here; the start from the entry is not tried"
fi

[ $failures -eq 0 ] && echo "install: the entry, the AppStream file, the icons and the list are as the desktop reads them"
[ $failures -eq 0 ]
