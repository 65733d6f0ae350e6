#!/usr/bin/env bash
# Installs what is missing, builds Tessivar and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
if [ -x build/bin/tessivar ]; then
  exec build/bin/tessivar "$@"
else
  echo "Built the libraries and tools in build/bin; the main window is not built yet, so there is no program to start."
fi
