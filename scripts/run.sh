#!/usr/bin/env bash
# Installs what is missing, builds Tessivar and starts it from its program
# folder, build/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target tessivar
exec build/bin/tessivar "$@"
