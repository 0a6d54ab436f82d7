#!/usr/bin/env bash
# Installs what is needed, builds Vorell and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup-debian.sh
export CCACHE_BASEDIR="$top"
# Precompiled headers come from the cache too.
export CCACHE_SLOPPINESS=pch_defines,time_macros
# Built as the test command builds it, only optimised: clang, in the same batches over the same
# precompiled headers (the CMake defaults), so what the tests compiled is what runs. It is a
# shipping build: the developer harness, which the tests build, is left out.
# A build folder made with another compiler is configured afresh.
if [ -f build-release/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' build-release/CMakeCache.txt; then
  rm -rf build-release/CMakeCache.txt build-release/CMakeFiles
fi
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVORELL_UNITY_BUILD=ON -DVORELL_PRECOMPILED_HEADERS=ON \
  -DVORELL_BUILD_TESTS=OFF -DVORELL_BUILD_BENCHMARKS=OFF -DVORELL_DEVELOPER_BUILD=OFF >/dev/null
cmake --build build-release -j "$(nproc)"
if [ ! -x build-release/VorellApp/vorell ]; then
  echo "The application itself is not built yet: only its libraries and tests exist so far." >&2
  exit 1
fi
exec build-release/VorellApp/vorell "$@"
