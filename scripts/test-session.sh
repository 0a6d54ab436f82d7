#!/usr/bin/env bash
# Runs inside xvfb-run and dbus-run-session: starts the services the tests use,
# runs CTest, and stops the services again whatever the outcome.
set -uo pipefail
build=$1

# The cores this run may use; nproc also honours the OpenMP limit set below, so not that.
jobs=$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)

export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
# Tests never touch the real user's settings, logs or pictures.
export HOME=$(mktemp -d)
export XDG_CONFIG_HOME="$HOME/.config" XDG_STATE_HOME="$HOME/.local/state" XDG_DATA_HOME="$HOME/.local/share"
# Tesseract's default threading burns CPU for nothing.
export OMP_THREAD_LIMIT=1

openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

# A tray for the application's tray icon, as a panel would hold it.
trayer --edge top --align right --widthtype request --height 24 --SetDockType true >/dev/null 2>&1 &
tray=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 && xdotool search --class trayer >/dev/null 2>&1 && break
  sleep 0.1
done

pulseaudio -D --exit-idle-time=-1 -n --load="module-null-sink sink_name=vorell_test_sink" \
  --load=module-native-protocol-unix --log-target=stderr 2>/dev/null || echo "test: no sound server"

dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled variant:boolean:true \
  >/dev/null 2>&1 || echo "test: no accessibility bus"

ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
status=$?

pulseaudio --kill 2>/dev/null
kill "$tray" "$wm" 2>/dev/null
rm -rf "$XDG_RUNTIME_DIR" "$HOME"
exit $status
