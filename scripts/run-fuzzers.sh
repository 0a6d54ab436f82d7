#!/usr/bin/env bash
# Builds the fuzzers with clang (coverage, address and undefined-behaviour checks) and runs
# each for a bounded time, default 60 seconds: scripts/run-fuzzers.sh [seconds]. Inputs up
# to 4 MiB are tried, each with 20 seconds at most. A crash input is left in build-fuzz/;
# keep it under tests/VorellCore/Fixtures/ so the unit tests replay it. The three run side by
# side. VORELL_FUZZ_BUILD_TYPE=Debug builds them unoptimised, quicker to build, slower to run.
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
cmake --build "$build" -j "$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)" --target SidecarDecodeFuzzer VideoCutsDecodeFuzzer SettingsDecodeFuzzer

run() {
  local fuzzer=$1 seeds=$2
  local corpus="$build/corpus-$fuzzer"
  mkdir -p "$corpus"
  "$build/tests/Fuzz/$fuzzer" "$corpus" "$seeds" -dict="$top/tests/Fuzz/json.dict" \
    -artifact_prefix="$build/$fuzzer-" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -max_len=4194304 -print_final_stats=1 >"$build/$fuzzer.log" 2>&1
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
  else
    tail -n 40 "$log"
    echo "fuzz: $fuzzer failed; its input is in $build/$fuzzer-*"
    status=1
  fi
done
exit $status
