#!/usr/bin/env bash
# Installs what is needed, builds Vorell with its tests and runs every test
# inside a private X display, session bus, window manager and sound server.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup-debian.sh

# The layout check comes first: it takes seconds, and a difference fails the run at its end.
format_status=0
bash scripts/check-format.sh || format_status=1

build=${VORELL_TEST_BUILD:-build-tests}
export CCACHE_BASEDIR="$top"
# Object files are shared between checkouts in different folders.
export CCACHE_NOHASHDIR=1
# clang compiles the tests in about half the processor time GCC needs, more with the test
# programs' common headers precompiled; line tables are all the debug information a failing
# test's backtrace needs. VORELL_TEST_COMPILER=gcc builds with GCC and full debug information.
cc=clang cxx=clang++ debug=-gline-tables-only precompiled=ON
if [ "${VORELL_TEST_COMPILER:-clang}" = gcc ]; then
  cc=gcc cxx=g++ debug=-g precompiled=OFF
fi
[ "${VORELL_UNITY:-ON}" = OFF ] && precompiled=OFF
# A build folder made with the other compiler is configured afresh.
if [ -f "$build/CMakeCache.txt" ]; then
  was=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
  [ "$(basename "$was")" = "$cxx" ] || rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
# Precompiled headers come from the cache too.
export CCACHE_SLOPPINESS=pch_defines,time_macros
# The cores this run may use (taskset narrows them); nproc would also honour OpenMP's limits.
jobs=$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)
started=$SECONDS
# The shipped build's batches and precompiled headers (the CMake defaults, which scripts/run.sh
# builds with too): batches parse Qt's and GoogleTest's headers once per batch, so a cold build
# takes about 40 % less processor time. VORELL_UNITY=OFF builds file by file, which shows that
# every file compiles alone (about three times the processor time). The one test build is a
# developer build, so the harness's tests and gates run on it; a shipping build leaves every
# Developer folder out, which the ShippingBuild test checks by configuring one.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS_DEBUG="$debug" -DVORELL_PRECOMPILED_HEADERS="$precompiled" \
  -DVORELL_WARNINGS_AS_ERRORS=ON -DVORELL_BUILD_BENCHMARKS=ON -DVORELL_CHECK_HEADERS=ON \
  -DCMAKE_UNITY_BUILD=OFF -DVORELL_UNITY_BUILD="${VORELL_UNITY:-ON}" -DVORELL_DEVELOPER_BUILD=ON >/dev/null
cmake --build "$build" -j "$jobs"
built=$SECONDS

# The fuzzers, built with clang and run briefly, so that they keep building and the readers of
# outside input keep holding; scripts/run-fuzzers.sh runs them for longer, from inputs up to
# 4 MiB. Here they start from inputs of 4 KiB and mutate nothing larger, so that each runs
# thousands of inputs; one that runs fewer than VORELL_FUZZ_LEAST_RUNS fails the run.
VORELL_FUZZ_SEED_BYTES=${VORELL_FUZZ_SEED_BYTES:-4096} VORELL_FUZZ_LEAST_RUNS=${VORELL_FUZZ_LEAST_RUNS:-500} \
  bash scripts/run-fuzzers.sh "${VORELL_FUZZ_SECONDS:-15}"
fuzzed=$SECONDS

# VORELL_BUSY=N runs the tests beside N processes that keep a core busy each, as on a developer's
# machine that is doing other work; tests must wait for what they need, never for a time.
busy=()
stop_busy() {
  [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true
  busy=()
}
trap stop_busy EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for _ in $(seq "${VORELL_BUSY:-0}"); do
  sh -c 'while :; do :; done' &
  busy+=($!)
done
[ ${#busy[@]} -eq 0 ] || echo "test: ${#busy[@]} busy processes beside the tests"

status=0
xvfb-run -a -s "-screen 0 1920x1080x24" \
  dbus-run-session -- bash scripts/test-session.sh "$build" || status=$?
stop_busy
echo "times: build $((built - started)) s, fuzzers $((fuzzed - built)) s, tests $((SECONDS - fuzzed)) s on $jobs cores${VORELL_BUSY:+ beside $VORELL_BUSY busy processes}"
[ $format_status -eq 0 ] || { echo "format: differences found (see the top of this output)"; status=1; }
exit $status
