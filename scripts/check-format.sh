#!/usr/bin/env bash
# Every source file is as clang-format (the project's .clang-format) writes it.
# `bash scripts/check-format.sh --fix` rewrites the files that differ.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if ! command -v clang-format >/dev/null; then
  echo "format: clang-format is not installed (scripts/setup-debian.sh installs it)"
  exit 1
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.h.in' 2>/dev/null || find VorellCore VorellPlatform VorellApp tests bench \( -name '*.cpp' -o -name '*.h' \))
if [ "${1:-}" = --fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 20 clang-format -i
  exit 0
fi
differing=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 20 clang-format --dry-run 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$differing" ]; then
  echo "format: these files differ from clang-format's layout (bash scripts/check-format.sh --fix):"
  echo "$differing"
  exit 1
fi
echo "format: every file is laid out as .clang-format says"
