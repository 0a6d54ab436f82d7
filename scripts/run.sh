#!/usr/bin/env bash
# Installs what is needed, builds Vorell and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup-debian.sh
export CCACHE_BASEDIR="$top"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DVORELL_BUILD_TESTS=OFF -DVORELL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-release -j "$(nproc)"
if [ ! -x build-release/VorellApp/vorell ]; then
  echo "The application itself is not built yet: only its libraries and tests exist so far." >&2
  exit 1
fi
exec build-release/VorellApp/vorell "$@"
