#!/usr/bin/env bash
# Builds the settings file decoder's fuzzer with clang and runs it for a bounded time
# (default 60 seconds) over the settings fixtures. A crash input is left in build-fuzz/;
# keep it under tests/VorellCore/Fixtures/settings/ so the unit tests replay it.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
seconds=${1:-60}
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORELL_BUILD_FUZZERS=ON -DVORELL_BUILD_TESTS=OFF -DVORELL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j 4 --target SettingsDecodeFuzzer
corpus="$build/settings-corpus"
mkdir -p "$corpus"
cd "$build"
exec ./tests/Fuzz/SettingsDecodeFuzzer "settings-corpus" "$top/tests/VorellCore/Fixtures/settings" \
  -dict="$top/tests/Fuzz/json.dict" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -max_len=65536
