#!/usr/bin/env bash
# The product image maker through the built program, as a user starts it, on the test display:
# at one and at two pixels a point it ends with status 0 and leaves "product-image.png" of the
# window's 960 x 540 points at that density, and leaves the user's settings as they were.
# CI gives both runs 20 seconds.
#   gate-make-product-image.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
settings="${XDG_CONFIG_HOME:-$HOME/.config}/vorell"
fingerprint() { (cd "$settings" 2>/dev/null && find . -type f -print0 | sort -z | xargs -0r sha256sum); }

before=$(fingerprint)
failures=0
fail() { echo "product image gate: $*"; failures=$((failures + 1)); }
started=$SECONDS
for scale in 1 2; do
  QT_SCALE_FACTOR=$scale "$program" --make-product-image "$work/out$scale" >"$work/output$scale" 2>&1
  status=$?
  [ "$status" -eq 0 ] || fail "at scale $scale the run ended with status $status"
  picture="$work/out$scale/product-image.png"
  expected="$((960 * scale)) x $((540 * scale))"
  if [ ! -f "$picture" ]; then
    fail "at scale $scale no product-image.png was written"
  else
    size=$(file -b "$picture" | sed -n 's/^PNG image data, \([0-9]* x [0-9]*\),.*/\1/p')
    [ "$size" = "$expected" ] || fail "at scale $scale the picture is ${size:-not a PNG}, not $expected"
  fi
done
took=$((SECONDS - started))
[ "$before" = "$(fingerprint)" ] || fail "the user's settings changed"
if [ $failures -ne 0 ]; then
  for scale in 1 2; do
    echo "product image gate: the program said at scale $scale:"
    cat "$work/output$scale"
  done
  exit 1
fi
echo "product image gate: 960x540 and 1920x1080, status 0, settings untouched, in $took s"
