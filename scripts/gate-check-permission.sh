#!/usr/bin/env bash
# The permission check's tool mode through the built program, as a user starts it, on the test
# display: its report has its nine lines, screen recording is allowed before asking, no question
# of the system's is on screen, the run ends with status 0, leaves no home of its own behind and
# leaves the user's settings as they were. CI gives it 40 seconds (the check lingers 25).
#   gate-check-permission.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
settings="${XDG_CONFIG_HOME:-$HOME/.config}/vorell"
fingerprint() { (cd "$settings" 2>/dev/null && find . -type f -print0 | sort -z | xargs -0r sha256sum); }

before=$(fingerprint)
mkdir -p "$work/tmp"
started=$SECONDS
TMPDIR="$work/tmp" "$program" --check-permission "$work/perm" >"$work/output" 2>&1
status=$?
took=$((SECONDS - started))

failures=0
fail() { echo "permission gate: $*"; failures=$((failures + 1)); }
report="$work/perm/permission.txt"
[ "$status" -eq 0 ] || fail "the run ended with status $status"
if [ ! -f "$report" ]; then
  fail "no permission.txt was written"
else
  mapfile -t lines <"$report"
  [ "${#lines[@]}" -eq 9 ] || fail "permission.txt has ${#lines[@]} lines, not 9"
  [ "${lines[0]:-}" != "${lines[0]#identifier }" ] || fail "line 1 is \"${lines[0]:-}\""
  [ "${lines[1]:-}" = "allowed before asking: true" ] || fail "line 2 is \"${lines[1]:-}\""
  [ "${lines[3]:-}" != "${lines[3]#the X server answered: }" ] || fail "line 4 is \"${lines[3]:-}\""
  [ "${lines[5]:-}" = "the system's question is on screen: false" ] || fail "line 6 is \"${lines[5]:-}\""
fi
[ -z "$(ls -A "$work/tmp")" ] || fail "the run's own home was left behind: $(ls "$work/tmp")"
[ "$before" = "$(fingerprint)" ] || fail "the user's settings changed"
if [ $failures -ne 0 ]; then
  echo "permission gate: the program said:"
  cat "$work/output"
  [ -f "$report" ] && { echo "permission gate: permission.txt:"; cat "$report"; echo; }
  exit 1
fi
echo "permission gate: nine lines, status 0, settings untouched, in $took s"
