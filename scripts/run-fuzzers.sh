#!/usr/bin/env bash
# Builds the fuzzers with clang (coverage, address and undefined-behaviour checks) and runs
# each for a bounded time, default 60 seconds: scripts/run-fuzzers.sh [seconds]. Inputs up
# to 4 MiB are tried, each with 20 seconds at most. Each starts from its fixtures and from large,
# deep and wide inputs written into its corpus folder first (tests/Fuzz/FuzzSeeds.cpp), which
# mutations alone would take hours to grow to. A read that holds more than a small multiple of
# its input's size at once stops the run like a crash (tests/Fuzz/ReadPeak.h). A crash input is
# left in build-fuzz/; keep it under tests/VorellCore/Fixtures/ so the unit tests replay it. The
# three run side by side. VORELL_FUZZ_BUILD_TYPE=Debug builds them unoptimised, quicker to build,
# slower to run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${1:-60}
mkdir -p "${VORELL_FUZZ_BUILD:-build-fuzz}"
build=$(cd "${VORELL_FUZZ_BUILD:-build-fuzz}" && pwd)
# Precompiled headers come from the cache too.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VORELL_FUZZ_BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -DVORELL_PRECOMPILED_HEADERS=ON "${launcher[@]}" \
  -DVORELL_BUILD_FUZZERS=ON -DVORELL_BUILD_TESTS=OFF -DVORELL_BUILD_BENCHMARKS=OFF \
  -DCMAKE_UNITY_BUILD=OFF -DVORELL_UNITY_BUILD="${VORELL_UNITY:-ON}" >/dev/null
cmake --build "$build" -j "$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)" --target SidecarDecodeFuzzer VideoCutsDecodeFuzzer SettingsDecodeFuzzer FuzzSeeds

largest=4194304
# The generated inputs fill this many bytes (VORELL_FUZZ_SEED_BYTES, default the largest input);
# a short run, whose seeds all run before any mutation, takes smaller ones. Runs of each size
# keep their own corpus, so a short run does not start by reading what a long one grew.
seedBytes=${VORELL_FUZZ_SEED_BYTES:-$largest}
run() {
  local fuzzer=$1 seeds=$2
  local corpus="$build/corpus-$fuzzer-$((seedBytes / 1024))k"
  mkdir -p "$corpus"
  local started=$SECONDS
  "$build/tests/Fuzz/FuzzSeeds" "$(basename "$seeds")" "$corpus" "$seedBytes"
  # Making the inputs counts against the time given.
  local left=$((seconds - (SECONDS - started)))
  # Each read is held to its own limit by the fuzzer; the whole process, with the sanitizer's
  # shadow and quarantine and the corpus in memory, to a few hundred megabytes, and no single
  # allocation may pass ten times the largest input.
  "$build/tests/Fuzz/$fuzzer" "$corpus" "$seeds" -dict="$top/tests/Fuzz/json.dict" \
    -artifact_prefix="$build/$fuzzer-" -max_total_time="$((left > 1 ? left : 1))" -timeout=20 -rss_limit_mb=1024 \
    -malloc_limit_mb=$((10 * largest / 1048576)) -max_len=$largest -print_final_stats=1 >"$build/$fuzzer.log" 2>&1
}

fuzzers=(SidecarDecodeFuzzer VideoCutsDecodeFuzzer SettingsDecodeFuzzer)
seeds=(sidecars video-cuts settings)
pids=()
echo "fuzz: ${fuzzers[*]} for ${seconds}s"
for index in "${!fuzzers[@]}"; do
  run "${fuzzers[$index]}" "$top/tests/VorellCore/Fixtures/${seeds[$index]}" &
  pids+=($!)
done
status=0
for index in "${!fuzzers[@]}"; do
  fuzzer=${fuzzers[$index]} log="$build/${fuzzers[$index]}.log"
  if wait "${pids[$index]}"; then
    echo "fuzz: $fuzzer"
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
    grep -oE 'seed corpus: files: [0-9]+ min: [0-9]+b max: [0-9]+b' "$log" || true
  else
    tail -n 40 "$log"
    echo "fuzz: $fuzzer failed; its input is in $build/$fuzzer-*"
    status=1
  fi
done
exit $status
