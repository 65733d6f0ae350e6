#!/usr/bin/env bash
# Builds and runs the benchmarks; each reports its floor in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
shopt -s nullglob
for b in build/bin/bench_*; do
  echo "== $(basename "$b")"
  "$b" "$@"
done
