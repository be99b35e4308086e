#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format (version 14, .clang-format at
# the top) makes of it, and names each such file. `clang-format -i FILE` fixes one.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=clang-format
if command -v clang-format-14 >/dev/null; then formatter=clang-format-14; fi

drifted=$(git ls-files -z -- '*.cpp' '*.h' |
  xargs -0 -r -n 25 -P "$(nproc)" sh -c '
    formatter=$1; shift
    for file; do
      "$formatter" --dry-run --Werror "$file" >/dev/null 2>&1 || echo "$file"
    done' check_format "$formatter" | sort)

if [ -n "$drifted" ]; then
  echo "These files differ from clang-format (run clang-format -i on them):" >&2
  printf '  %s\n' $drifted >&2
  exit 1
fi
