#!/usr/bin/env bash
# A shipping build holds none of the developer harness. The tree is configured as
# scripts/run.sh configures the program users run (nothing is built, so this takes seconds), and
# every compile it would make is read: its compile commands, its batches and its one-header
# files. None may name a file of a Developer folder or turn the developer switch on.
#   check-shipping.sh [DEVELOPER_BUILD]   with a developer build's folder, also shows that the
#                                        same reading finds the harness there, so it can fail.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
developer=${1:-}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# Lists the compiles of a configured build folder that reach the harness.
harness_in() {
  {
    grep -l -e '/Developer/' -e 'VORELL_DEVELOPER_BUILD' "$1/compile_commands.json"
    find "$1" -path '*_batches/*.cpp' -o -path '*_headers/*.cpp' | xargs -r grep -l -e 'Developer/'
  } 2>/dev/null
}

if [ -z "$(find "$top/VorellCore" "$top/VorellPlatform" "$top/VorellApp" -path '*/Developer/*' -name '*.cpp' | head -1)" ]; then
  echo "shipping: no Developer source in the tree; this check would prove nothing"
  exit 1
fi

if ! cmake -S "$top" -B "$tree" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORELL_UNITY_BUILD=ON -DVORELL_PRECOMPILED_HEADERS=ON \
  -DVORELL_BUILD_TESTS=OFF -DVORELL_BUILD_BENCHMARKS=OFF -DVORELL_DEVELOPER_BUILD=OFF \
  -DVORELL_CHECK_HEADERS=ON >"$tree/configure.log" 2>&1; then
  echo "shipping: the shipping build could not be configured:"
  cat "$tree/configure.log"
  exit 1
fi

status=0
found=$(harness_in "$tree")
if [ -n "$found" ]; then
  echo "shipping: the harness reaches a shipping build's compiles in:"
  echo "$found" | sed "s|$tree/||"
  status=1
fi
if [ -n "$developer" ] && [ -z "$(harness_in "$developer")" ]; then
  echo "shipping: the developer build at $developer compiles no harness either; the reading finds nothing"
  status=1
fi
[ $status -eq 0 ] && echo "shipping: no Developer file and no developer switch in a shipping build's compiles"
exit $status
