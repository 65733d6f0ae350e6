#!/usr/bin/env bash
# A window test program run without a runtime folder leaves nothing in the
# temporary folder: Qt's own fallback folder would stay there.
set -euo pipefail
program=${1:?window test program}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
TMPDIR=$tmp QT_QPA_PLATFORM=offscreen env -u XDG_RUNTIME_DIR "$program" --gtest_filter="${2:-*}" >"$tmp.log" 2>&1 || {
  cat "$tmp.log"; rm -f "$tmp.log"; echo "FAIL: $program failed"; exit 1; }
rm -f "$tmp.log"
left=$(ls -A "$tmp")
[ -z "$left" ] || { echo "FAIL: left in the temporary folder: $left"; exit 1; }
echo PASS
