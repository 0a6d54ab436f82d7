#!/usr/bin/env bash
# Builds the fuzzers with clang (coverage, address and undefined-behaviour checks, optimised at
# -O1 so that a run gets past its starting inputs to their mutations) and runs them side by side
# for a bounded time, default 60 seconds: scripts/run-fuzzers.sh [seconds].
#
# Each starts from its fixtures and, for the JSON readers, from large, deep and wide inputs
# written into its corpus folder first (tests/Fuzz/FuzzSeeds.cpp), which mutations alone would
# take hours to grow to. VORELL_FUZZ_SEED_BYTES sets how large those are and how large a
# mutation may grow (default 4 MiB, with inputs at each reader's cap beside them: a long run);
# the test command gives small ones, so that a short run spends its time mutating instead of
# reading megabytes. A read that holds more than a small multiple of its input's size at once
# stops the run like a crash (tests/Fuzz/ReadPeak.h). A crash input is left in build-fuzz/; keep
# it under tests/VorellCore/Fixtures/ so the unit tests replay it.
#
# Each fuzzer's line gives the inputs it ran; VORELL_FUZZ_LEAST_RUNS=N fails one that ran fewer
# than N, as one stuck on slow inputs would. VORELL_FUZZ_BUILD_TYPE=Debug builds them
# unoptimised (quicker to build, far slower to run).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${1:-60}
leastRuns=${VORELL_FUZZ_LEAST_RUNS:-0}
mkdir -p "${VORELL_FUZZ_BUILD:-build-fuzz}"
build=$(cd "${VORELL_FUZZ_BUILD:-build-fuzz}" && pwd)
# Precompiled headers come from the cache too.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

fuzzers=(SidecarDecodeFuzzer VideoCutsDecodeFuzzer SettingsDecodeFuzzer MarksClipboardDecodeFuzzer
  SignedFeedReadFuzzer H264StreamFuzzer ScaledPNGReaderFuzzer AutostartEntryFuzzer)
# Each one's fixtures, the kind of inputs FuzzSeeds writes for it (- for none) and its dictionary.
fixtures=(tests/VorellCore/Fixtures/sidecars tests/VorellCore/Fixtures/video-cuts tests/VorellCore/Fixtures/settings
  tests/Fuzz/Seeds/clipboard tests/Fuzz/Seeds/feed tests/Fuzz/Seeds/h264 tests/Fuzz/Seeds/png tests/Fuzz/Seeds/autostart)
generated=(sidecars video-cuts settings clipboard - - - -)
dictionaries=(json json json json xml - - -)

# Line tables are all a sanitizer's report needs; asserts stay on.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VORELL_FUZZ_BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DVORELL_PRECOMPILED_HEADERS=ON "${launcher[@]}" \
  -DVORELL_BUILD_FUZZERS=ON -DVORELL_BUILD_TESTS=OFF -DVORELL_BUILD_BENCHMARKS=OFF \
  -DCMAKE_UNITY_BUILD=OFF -DVORELL_UNITY_BUILD="${VORELL_UNITY:-ON}" >/dev/null
cmake --build "$build" -j "$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)" --target "${fuzzers[@]}" FuzzSeeds

largest=4194304
seedBytes=${VORELL_FUZZ_SEED_BYTES:-$largest}
run() {
  local fuzzer=$1 fixture=$2 kind=$3 dictionary=$4
  # Runs of each size keep their own corpus, so a short run does not start by reading what a
  # long one grew.
  local corpus="$build/corpus-$fuzzer-$((seedBytes / 1024))k"
  mkdir -p "$corpus"
  local started=$SECONDS
  [ "$kind" = - ] || "$build/tests/Fuzz/FuzzSeeds" "$kind" "$corpus" "$seedBytes"
  # Making the inputs counts against the time given.
  local left=$((seconds - (SECONDS - started)))
  local options=()
  [ "$dictionary" = - ] || options+=(-dict="$top/tests/Fuzz/$dictionary.dict")
  # Each read is held to its own limit by the fuzzer; the whole process, with the sanitizer's
  # shadow and quarantine and the corpus in memory, to a few hundred megabytes, and no single
  # allocation may pass ten times the largest input.
  "$build/tests/Fuzz/$fuzzer" "$corpus" "$top/$fixture" "${options[@]}" \
    -artifact_prefix="$build/$fuzzer-" -max_total_time="$((left > 1 ? left : 1))" -timeout=20 -rss_limit_mb=1024 \
    -malloc_limit_mb=$((10 * largest / 1048576)) -max_len="$seedBytes" -print_final_stats=1 >"$build/$fuzzer.log" 2>&1
}

pids=()
echo "fuzz: ${#fuzzers[@]} fuzzers for ${seconds}s, inputs up to $seedBytes bytes"
for index in "${!fuzzers[@]}"; do
  run "${fuzzers[$index]}" "${fixtures[$index]}" "${generated[$index]}" "${dictionaries[$index]}" &
  pids+=($!)
done
status=0
for index in "${!fuzzers[@]}"; do
  fuzzer=${fuzzers[$index]} log="$build/${fuzzers[$index]}.log"
  if ! wait "${pids[$index]}"; then
    tail -n 40 "$log"
    echo "fuzz: $fuzzer failed; its input is in $build/$fuzzer-*"
    status=1
    continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  peak=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
  starting=$(grep -oE 'seed corpus: files: [0-9]+ min: [0-9]+b max: [0-9]+b' "$log" | head -1 || true)
  echo "fuzz: $fuzzer ran ${runs:-no} inputs, peak ${peak:-?} MB (${starting:-no seed corpus})"
  if [ "${runs:-0}" -lt "$leastRuns" ]; then
    echo "fuzz: $fuzzer ran ${runs:-no} inputs, fewer than $leastRuns: it hardly got past its starting inputs"
    status=1
  fi
done
exit $status
